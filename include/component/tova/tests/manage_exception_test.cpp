/*
 * Checks how a catch-all at a host boundary turns the exception in flight into a result code and a
 * single trace record. Two small wrappers reproduce the try/catch shape, and a table supplies
 * throwing bodies with the code and text they must give. The table test runs every row with a
 * working tracer, one that refuses records, a disabled one and a null one, and expects the same
 * code from all of them. The other tests cover a call with nothing in flight, long and undecodable
 * text, an allocation failure during description, and the variant that finds its tracer through a
 * locator.
 */
#include "tova/rtl/error_handling/manage_exception.h"

#include <gtest/gtest.h>

#include <clocale>
#include <exception>
#include <functional>
#include <new>
#include <stdexcept>
#include <string>
#include <typeinfo>
#include <vector>

#include "testing/fake_host/fake_host.h"
#include "tova/network/url_syntax_error.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/error_handling/bad_query_interface_exception.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/result_code_exception.h"
#include "tova/rtl/result_codes.h"

namespace tova {
namespace {

// A fixed throw location lets the expected records spell out file and line, as "At
// dir/check.cpp(77) " in one layout and "dir/check.cpp(77): " in the other.
constexpr source_location kAt{"dir/check.cpp", 77};

// A host-facing method as the module writes them: the body, then the standard catch-all.
result_code_t HostMethod(ITracer* tracer, const char* text, const std::function<void()>& body) {
  try {
    body();
    return sOk;
  } catch (...) {
    // The call gets no exception argument and works on the one being handled, so it has to stay
    // inside the handler.
    return ManageException(tracer, text);
  }
}

// The same shape for code that has a locator but no tracer at hand. The text passed here already
// ends in a blank, so records show two blanks after the colon.
result_code_t FactoryMethod(IServiceLocator* locator, const std::function<void()>& body) {
  try {
    body();
    return sOk;
  } catch (...) {
    return ManageExceptionWithLocator(locator, "Exception during object construction: ");
  }
}

// The body must throw, and the record is the whole trace text without the caller's prefix.
struct Case {
  const char* name;
  std::function<void()> body;
  result_code_t code;
  std::string record;
};

// The bodies run several times per row, so they build and throw a fresh exception on every call
// and keep no state.
std::vector<Case> Cases() {
  return {
      {"result code exception with a success",
       [] { throw ResultCodeException(kAt, sFalse, string16_t(u"Odd")); },
       eExceptionWithSuccessfulResultCode, "Odd: 0x00000001 (False). At dir/check.cpp(77) "},
      {"check result failed, UTF-16 text",
       [] { throw CheckResultFailedException(kAt, eNotFound, string16_t(u"Lookup")); }, eNotFound,
       "Lookup: 0x8000004c (Not found). At dir/check.cpp(77) "},
      {"check result failed, narrow text",
       [] { throw CheckResultFailedException(kAt, "Expression failed", eBasesCorrupted); },
       eBasesCorrupted, "0x80000069 (Bases corrupted). At dir/check.cpp(77) "},
      {"check failed", [] { throw CheckFailedException(kAt, string16_t(u"Expression failed")); },
       eExceptionHasNoResultCode, "Expression failed. At dir/check.cpp(77) "},
      {"get interface", [] { throw GetInterfaceException(kAt, 0x1234, 0, eNotFound); }, eNotFound,
       "dir/check.cpp(77): Can't get interface. Properties:\ntova.iid=0x00001234\n"
       "tova.serviceKey=0x00000000\ntova.result=0x8000004c\nCall stack:\n"},
      {"bad query interface", [] { throw BadQueryInterfaceException(kAt, 0x42); },
       eExceptionHasNoResultCode,
       "dir/check.cpp(77): Can't query interface. Properties:\ntova.iid=0x00000042\n"
       "Call stack:\n"},
      {"plain exception without properties", [] { throw tova::exception(kAt, "Plain"); },
       eExceptionHasNoResultCode, "dir/check.cpp(77): Plain. Call stack:\n"},
      {"errno 0",
       [] {
         // A stored result of zero counts as a success, so the code is replaced just as it is for
         // sFalse in the first row, while the record still shows the zero.
         tova::exception e(kAt, "Os");
         const uint32_t zero = 0;
         detail::SetProperty(e.context().properties, "os.result", zero, 0);
         throw e;
       },
       eExceptionWithSuccessfulResultCode,
       "dir/check.cpp(77): Os. Properties:\nos.result=0x00000000\nCall stack:\n"},
      {"domain error", [] { throw std::domain_error("domain"); }, eExceptionHasNoResultCode,
       "domain"},
      {"runtime error", [] { throw std::runtime_error("runtime"); }, eExceptionHasNoResultCode,
       "runtime"},
      {"url syntax error", [] { throw network::UrlSyntaxError("Invalid port"); },
       eExceptionHasNoResultCode, "Invalid port"},
      {"thrown int", [] { throw 42; }, eUnknownException, "unknown exception"},
      {"bad alloc", [] { throw std::bad_alloc(); }, eOutOfMemory, "std::bad_alloc"},
      {"length error", [] { throw std::length_error("too long"); }, eInvalidSize, "too long"},
      {"out of range", [] { throw std::out_of_range("range"); }, eOutOfRange, "range"},
      {"invalid argument", [] { throw std::invalid_argument("arg"); }, eInvalidArgument, "arg"},
      {"bad cast", [] { throw std::bad_cast(); }, eBadCast, "std::bad_cast"},
      {"nested chain, outermost decides",
       [] {
         // The record lists the chain from the outermost exception inwards and adds no separator:
         // the text for "Outer" ends in its own newline, but "middle" runs straight into "Inner".
         // The eSyntaxError at the bottom doesn't reach the caller, because the outermost
         // exception decides and it carries no result.
         try {
           try {
             throw CheckResultFailedException(kAt, eSyntaxError, string16_t(u"Inner"));
           } catch (...) {
             std::throw_with_nested(std::runtime_error("middle"));
           }
         } catch (...) {
           std::throw_with_nested(tova::exception(source_location{"outer.cpp", 5}, "Outer"));
         }
       },
       eExceptionHasNoResultCode,
       "outer.cpp(5): Outer. Call stack:\nmiddle"
       "Inner: 0x80000310 (Syntax error). At dir/check.cpp(77) "},
      {"nested over an int",
       [] {
         // The nested cause needn't be a class type. The int is written as "unknown exception"
         // right behind "outer", and the code stays that of the outer out_of_range.
         try {
           throw 7;
         } catch (...) {
           std::throw_with_nested(std::out_of_range("outer"));
         }
       },
       eOutOfRange, "outerunknown exception"},
      {"nested exception without a cause",
       [] { std::throw_with_nested(std::invalid_argument("alone")); }, eInvalidArgument, "alone"},
  };
}

TEST(ManageExceptionTest, CatchTable) {
  for (const Case& c : Cases()) {
    SCOPED_TRACE(c.name);
    fake_host::FakeTracer tracer;
    // A null text adds no prefix and no blank, so the record can be compared as it stands.
    EXPECT_EQ(HostMethod(&tracer, nullptr, c.body), c.code);
    // A nested chain also has to end up in one record, not one per level.
    ASSERT_EQ(tracer.Lines().size(), 1u);
    EXPECT_EQ(tracer.Lines()[0].level, 300u);
    EXPECT_EQ(tracer.Lines()[0].text, c.record);

    // The caller's text and one blank come first.
    tracer.Clear();
    EXPECT_EQ(HostMethod(&tracer, "P2P Send:", c.body), c.code);
    EXPECT_EQ(tracer.Texts(), std::vector<std::string>{"P2P Send: " + c.record});

    // Without a record the code is the same.
    fake_host::FakeTracer refusing;
    refusing.SetAllocAnswer(sFalse);
    EXPECT_EQ(HostMethod(&refusing, "text", c.body), c.code);
    EXPECT_TRUE(refusing.Lines().empty());
    // The 200 given here lies below the level 300 of these records, so nothing is written.
    fake_host::FakeTracer disabled(200);
    EXPECT_EQ(HostMethod(&disabled, "text", c.body), c.code);
    EXPECT_TRUE(disabled.Lines().empty());
    EXPECT_EQ(HostMethod(nullptr, "text", c.body), c.code);

    // A record taken from a tracer must be handed back on the normal path, and a refused one must
    // not be counted as taken.
    EXPECT_EQ(tracer.OutstandingRecords() + refusing.OutstandingRecords(), 0u);
    EXPECT_EQ(tracer.RefCount() + refusing.RefCount() + disabled.RefCount(), 0);
  }
}

// With no exception being handled, the call still returns a distinct code and writes the caller's
// text on its own.
TEST(ManageExceptionTest, NothingInFlight) {
  fake_host::FakeTracer tracer;
  EXPECT_EQ(ManageException(&tracer, "P2P Send:"), eNoCurrentException);
  EXPECT_EQ(ManageException(&tracer, nullptr), eNoCurrentException);
  EXPECT_EQ(ManageException(&tracer, ""), eNoCurrentException);
  EXPECT_EQ(ManageException(nullptr, nullptr), eNoCurrentException);
  // Four calls leave three records, since a null tracer gets none. A null text gives an empty
  // record, while an empty text still gets its separating blank.
  EXPECT_EQ(tracer.Texts(), (std::vector<std::string>{"P2P Send: ", "", " "}));
}

// The 700-character prefix has to come through uncut, with the description following it in the
// same record.
TEST(ManageExceptionTest, LongChainGrowsTheRecord) {
  fake_host::FakeTracer tracer;
  const std::string long_text(700, 'x');
  const result_code_t code = HostMethod(&tracer, long_text.c_str(), [] {
    throw CheckResultFailedException(kAt, eNotFound, string16_t(u"Lookup \u00e9\U0001F600"));
  });
  EXPECT_EQ(code, eNotFound);
  EXPECT_EQ(tracer.Texts(),
            std::vector<std::string>{long_text + " Lookup \xc3\xa9\xf0\x9f\x98\x80: 0x8000004c "
                                                 "(Not found). At dir/check.cpp(77) "});
}

// The byte ff is not valid anywhere in UTF-8, so the file name can't be decoded under this locale.
// The record then uses the layout with a property list and keeps the raw byte, and the thrown code
// is still returned.
TEST(ManageExceptionTest, UndecodableFileNameStillGivesTheCode) {
  const char* old = std::setlocale(LC_CTYPE, nullptr);
  // A later setlocale call may overwrite the string it returned earlier, so the name is copied
  // before the switch.
  const std::string saved = old != nullptr ? old : "C";
  // A failed setlocale leaves the locale as it was, so the skip needs no restore.
  if (std::setlocale(LC_CTYPE, "C.UTF-8") == nullptr) GTEST_SKIP() << "no C.UTF-8 locale";
  fake_host::FakeTracer tracer;
  const result_code_t code = HostMethod(&tracer, nullptr, [] {
    throw CheckResultFailedException(source_location{"bad\xff", 3}, "Narrow", eNotFound);
  });
  // The locale belongs to the whole process, so it is put back before the expectations and can't
  // affect later tests.
  std::setlocale(LC_CTYPE, saved.c_str());
  EXPECT_EQ(code, eNotFound);
  EXPECT_EQ(tracer.Texts(),
            std::vector<std::string>{"bad\xff(3): Narrow. Properties:\ntova.result=0x8000004c\n"
                                     "Call stack:\n"});
}

TEST(ManageExceptionTest, DescriptionOutOfMemoryWritesNothing) {
  fake_host::FakeHost host;
  const result_code_t code = HostMethod(&host.tracer, "x", [&host] {
    // The string gets its buffer before the failure is armed, so the throw itself succeeds and a
    // later allocation fails. The description is then dropped, which leaves the prefix and its
    // blank, and the code is unaffected.
    string16_t text(u"a description on the heap", &host.allocator);
    host.allocator.FailAllocNumber(1);
    throw CheckResultFailedException(kAt, eNotFound, std::move(text));
  });
  EXPECT_EQ(code, eNotFound);
  EXPECT_EQ(host.tracer.Texts(), std::vector<std::string>{"x "});
  EXPECT_TRUE(host.Balanced());
}

TEST(ManageExceptionWithLocatorTest, FactoryExample) {
  fake_host::FakeHost host;
  const result_code_t wide = FactoryMethod(host.locator.AsPrimary(), [] {
    throw CheckResultFailedException(source_location{"F", 9}, eBasesCorrupted, string16_t(u"D"));
  });
  const result_code_t narrow = FactoryMethod(host.locator.AsPrimary(), [] {
    throw CheckResultFailedException(source_location{"F", 9}, "Expression failed", eBasesCorrupted);
  });
  EXPECT_EQ(wide, eBasesCorrupted);
  EXPECT_EQ(narrow, eBasesCorrupted);
  // The first blank after the colon belongs to the text and the second is the separator. The
  // narrow "Expression failed" doesn't appear in the record, which starts at the result code
  // instead.
  EXPECT_EQ(host.tracer.Texts(),
            (std::vector<std::string>{
                "Exception during object construction:  D: 0x80000069 (Bases corrupted). "
                "At F(9) ",
                "Exception during object construction:  0x80000069 (Bases corrupted). At F(9) "}));
  // Two failed calls make two lookups, so the tracer is fetched for each handled exception.
  ASSERT_EQ(host.locator.LookupLog().size(), 2u);
  EXPECT_EQ(host.locator.LookupLog()[0].iid, 0x6ef3329bu);
  EXPECT_EQ(host.locator.LookupLog()[0].serviceKey, 0u);
  EXPECT_TRUE(host.Balanced());
}

// Missing the tracer, through a null locator or a failed lookup, costs the record but not the
// code.
TEST(ManageExceptionWithLocatorTest, NoTracerSameCode) {
  const auto body = [] { throw GetInterfaceException(kAt, 1, 0, eNotFound); };
  EXPECT_EQ(FactoryMethod(nullptr, body), eNotFound);

  fake_host::FakeHost host;
  host.locator.FailWith(ITracer::IID, eNotFound);
  EXPECT_EQ(FactoryMethod(host.locator.AsPrimary(), body), eNotFound);
  EXPECT_TRUE(host.tracer.Lines().empty());
  // The tracer lookup still fails with eNotFound here, yet the result is eNoCurrentException, so a
  // lookup failure doesn't replace the code.
  EXPECT_EQ(ManageExceptionWithLocator(host.locator.AsPrimary(), "x"), eNoCurrentException);
  EXPECT_TRUE(host.tracer.Lines().empty());
  EXPECT_TRUE(host.Balanced());
}

}  // namespace
}  // namespace tova
