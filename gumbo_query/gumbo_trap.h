// Runs one gumbo parse with gumbo's failures trapped. gumbo stops on an internal assertion for
// some hostile pages and never checks what its allocator returns; inside a trapped parse both
// end the parse instead of the process: gumbo's assertion hook (renamed at build time to
// mardel_gumbo_assert_fail) and the arena's AbandonParse jump back to TrappedParse, which
// returns the reason. The caller then frees every block the parse took from its arena. Any
// thread; each thread has its own trap.
#ifndef GUMBO_QUERY_GUMBO_TRAP_H_
#define GUMBO_QUERY_GUMBO_TRAP_H_

#include <gumbo.h>

#include <cstddef>

namespace GumboQuery {

enum class ParseFailure : int {
  kNone = 0,
  kAssertion = 1,     // gumbo's own consistency check failed
  kOutOfMemory = 2,   // an allocation failed
  kTimeBudget = 3,    // the parse ran past the document's time budget
  kMemoryBudget = 4,  // an allocation would pass the document's memory budget
};

// Parses `text` with `options`; on kNone `*output` holds the tree, otherwise it is untouched.
ParseFailure TrappedParse(const GumboOptions& options, const char* text, size_t size,
                          GumboOutput** output);

// Ends the trapped parse running on this thread with `failure`; called from gumbo's allocator
// callbacks only. Outside a trapped parse it aborts the process.
[[noreturn]] void AbandonParse(ParseFailure failure);

}  // namespace GumboQuery

#endif  // GUMBO_QUERY_GUMBO_TRAP_H_
