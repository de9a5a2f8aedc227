#include "gumbo_query/gumbo_trap.h"

#include <errno.h>
#include <setjmp.h>

#include <cstdio>
#include <cstdlib>

namespace GumboQuery {
namespace {

// The innermost trapped parse of this thread; null outside one.
thread_local sigjmp_buf* current_trap = nullptr;

}  // namespace

// Only plain data lives in this frame: siglongjmp back into it skips gumbo's C frames and the
// arena callback, none of which holds an object with a destructor.
ParseFailure TrappedParse(const GumboOptions& options, const char* text, size_t size,
                          GumboOutput** output) {
  sigjmp_buf trap;
  sigjmp_buf* const outer = current_trap;
  int failure = sigsetjmp(trap, 0);
  if (failure != 0) {
    current_trap = outer;
    return static_cast<ParseFailure>(failure);
  }
  current_trap = &trap;
  GumboOutput* parsed = gumbo_parse_with_options(&options, text, size);
  current_trap = outer;
  *output = parsed;
  return ParseFailure::kNone;
}

void AbandonParse(ParseFailure failure) {
  if (current_trap == nullptr) {
    std::fputs("gumbo parse abandoned outside a trapped parse\n", stderr);
    std::abort();
  }
  siglongjmp(*current_trap, static_cast<int>(failure));
}

}  // namespace GumboQuery

// gumbo's calls to the C library's assertion hook land here (see cmake/GumboStatic.cmake).
extern "C" [[noreturn]] void mardel_gumbo_assert_fail(const char* assertion, const char* file,
                                                      unsigned int line, const char* function) {
  if (GumboQuery::current_trap == nullptr) {
    std::fprintf(stderr, "%s: %s:%u: %s: Assertion `%s' failed.\n", program_invocation_short_name,
                 file, line, function, assertion);
    std::abort();
  }
  GumboQuery::AbandonParse(GumboQuery::ParseFailure::kAssertion);
}
