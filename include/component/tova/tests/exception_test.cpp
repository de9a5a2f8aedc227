/*
 * Checks what the exception classes carry from the throw to the handler, and who owns it. An
 * exception holds its file and line itself, while message and properties sit in a
 * reference-counted context that copies share and that context() creates on first use. The
 * description of a tova::Exception is separate: each copy has its own, made through the allocator
 * of the source text. The tests throw or copy exceptions, then read the context's reference count
 * and the fake allocator's counters, which must be back at zero once the exceptions are gone.
 */
#include "tova/rtl/error_handling/exception.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "testing/fake_host/fake_allocator.h"
#include "tova/datetime/time_system_error.h"
#include "tova/rtl/error_handling/bad_query_interface_exception.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/error_handling/get_interface_exception.h"
#include "tova/rtl/error_handling/result_code_exception.h"
#include "tova/rtl/result_codes.h"

namespace {

using tova::source_location;
using tova::string16_t;
using tova::string8_t;
using tova::detail::PropertyKind;
using tova::detail::PropertyRecord;

constexpr source_location kHere{"component/loader_impl", 313};

// Copies by length into a std::u16string, so that tests can compare with plain literals.
std::u16string Units(const string16_t& s) { return std::u16string(s.data(), s.size()); }

// One property as its record should hold it. number is compared for the integer kinds and text for
// String8; the other of the two is ignored.
struct ExpectedProperty {
  const char* key;
  PropertyKind kind;
  uint32_t typeHash;
  uint32_t number;   // kinds 20 and 21
  const char* text;  // kind 7
};

// One exception and what a handler should find in it. With a null message the properties aren't
// looked at, since there is no context to hold them.
struct ClassRow {
  const char* name;
  std::function<void()> raise;
  const char* message;  // null: the exception has no context
  bool hasDescription;  // a tova::Exception
  std::u16string description;
  std::vector<ExpectedProperty> properties;
};

// Compares by position, so the order in which a constructor stores its properties is part of the
// check. A failed ASSERT returns from this function only; the calling test goes on.
void ExpectProperties(const tova::exception& e, const std::vector<ExpectedProperty>& expected) {
  const tova::detail::exception_context* context = e.existing_context();
  ASSERT_NE(context, nullptr);
  ASSERT_EQ(context->properties.size(), expected.size());
  for (size_t i = 0; i < expected.size(); ++i) {
    const PropertyRecord& record = context->properties[i];
    SCOPED_TRACE(expected[i].key);
    EXPECT_EQ(record.Key(), expected[i].key);
    EXPECT_EQ(record.Kind(), expected[i].kind);
    EXPECT_EQ(record.typeHash, expected[i].typeHash);
    ASSERT_NE(record.value.value, nullptr);
    // The kind tells what the untyped pointer leads to: a string8_t object, or four bytes holding
    // an integer.
    if (expected[i].kind == PropertyKind::String8) {
      EXPECT_EQ(static_cast<const string8_t*>(record.value.value)->view(), expected[i].text);
    } else {
      uint32_t number;
      std::memcpy(&number, record.value.value, sizeof(number));
      EXPECT_EQ(number, expected[i].number);
    }
  }
}

TEST(ExceptionClassesTest, EachThrownClassCarriesItsMessageDescriptionAndProperties) {
  fake_host::FakeAllocator allocator;
  const tova::abi_v1_allocator on(allocator.AsPrimary());
  using VersionInfo = tova::property_info<tova::property_keys::Version>;
  const uint32_t kNotFound = static_cast<uint32_t>(tova::eNotFound);
  const uint32_t kNotImplemented = static_cast<uint32_t>(tova::eNotImplemented);
  const uint32_t kInvalidArgument = static_cast<uint32_t>(tova::eInvalidArgument);
  // A result code is stored as a signed Int32 but compared through its unsigned bits, hence the
  // casts above.
  const ExpectedProperty result404{"tova.result", PropertyKind::Int32, 0x2b193a6f, kNotFound, {}};
  const ExpectedProperty result43{
      "tova.result", PropertyKind::Int32, 0x2b193a6f, kNotImplemented, {}};
  const ExpectedProperty result46{
      "tova.result", PropertyKind::Int32, 0x2b193a6f, kInvalidArgument, {}};

  const ClassRow rows[] = {
      {"GetInterfaceException",
       [] { throw tova::GetInterfaceException(kHere, 0x9cca5603, 0, tova::eNotFound); },
       "Can't get interface",
       false,
       u"",
       {{"tova.iid", PropertyKind::UInt32, 0x7b884055, 0x9cca5603, {}},
        {"tova.serviceKey", PropertyKind::UInt32, 0x674a5ef8, 0, {}},
        result404}},
      {"BadQueryInterfaceException",
       [] { throw tova::BadQueryInterfaceException(kHere, 0x6ef3329b); },
       "Can't query interface",
       false,
       u"",
       {{"tova.iid", PropertyKind::UInt32, 0x7b884055, 0x6ef3329b, {}}}},
      {"CheckFailedException",
       [&] { throw tova::CheckFailedException(kHere, string16_t(u"x > 0", on)); },
       nullptr,
       true,
       u"x > 0",
       {}},
      {"CheckFailedException, narrow text",
       [] { throw tova::CheckFailedException(kHere, "bad size"); },
       nullptr,
       true,
       u"bad size",
       {}},
      {"CheckResultFailedException, UTF-16",
       [&] {
         // This overload puts the text into the description and leaves the message empty; the
         // narrow one below does the reverse.
         throw tova::CheckResultFailedException(kHere, tova::eNotImplemented,
                                                string16_t(u"Open failed for the database", on));
       },
       "",
       true,
       u"Open failed for the database",
       {result43}},
      {"CheckResultFailedException, narrow",
       [] {
         throw tova::CheckResultFailedException(kHere, "Expression failed", tova::eNotImplemented);
       },
       "Expression failed",
       true,
       u"",
       {result43}},
      {"exception with a version property",
       [&] {
         throw tova::exception(kHere, "Can't parse version", VersionInfo{string8_t("1.2.x.4", on)});
       },
       "Can't parse version",
       false,
       u"",
       {{"tova.version", PropertyKind::String8, 0xe6979d2f, 0, "1.2.x.4"}}},
      {"TimeSystemError",
       [&] {
         const string16_t text(u"Cannot convert time to calendar representation", on);
         throw tova::datetime::TimeSystemError(kHere, tova::eInvalidArgument, text);
       },
       "",
       true,
       u"Cannot convert time to calendar representation",
       {result46}},
  };

  for (const ClassRow& row : rows) {
    SCOPED_TRACE(row.name);
    bool caught = false;
    try {
      row.raise();
    } catch (const tova::exception& e) {
      caught = true;
      // Checked for the rows without a context as well, because file and line don't depend on one.
      EXPECT_STREQ(e.file(), kHere.file);
      EXPECT_EQ(e.line(), kHere.line);
      // The cast needs the real class of the thrown object, which is kept because the handler
      // catches by reference.
      const auto* described = dynamic_cast<const tova::Exception*>(&e);
      EXPECT_EQ(described != nullptr, row.hasDescription);
      if (described != nullptr) {
        EXPECT_EQ(Units(described->description()), row.description);
      }
      if (row.message == nullptr) {
        EXPECT_EQ(e.existing_context(), nullptr);
        EXPECT_STREQ(e.what(), "Unknown exception");
        EXPECT_EQ(tova::GetExceptionResult(e), tova::eExceptionHasNoResultCode);
      } else {
        ASSERT_NE(e.existing_context(), nullptr);
        EXPECT_EQ(e.existing_context()->message.view(), row.message);
        ExpectProperties(e, row.properties);
      }
    }
    EXPECT_TRUE(caught);
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  // "on" is still in scope, so a count of 0 shows that abi_v1_allocator holds no reference itself;
  // the strings do.
  EXPECT_EQ(allocator.RefCount(), 0);
}

TEST(ExceptionClassesTest, ClassTreeAsTheHostBoundaryCatchesIt) {
  const source_location here = kHere;
  auto thrower = [here](int which) {
    switch (which) {
      case 0:
        throw tova::CheckResultFailedException(here, "failed", tova::eUnexpected);
      case 1:
        throw tova::datetime::TimeSystemError(here, tova::eInvalidArgument, string16_t());
      case 2:
        throw tova::CheckFailedException(here);
      default:
        throw tova::GetInterfaceException(here, 1, 0, tova::eNotFound);
    }
  };
  // The rows follow the cases of thrower. TimeSystemError is all three; CheckFailedException has a
  // description but isn't a ResultCodeException; GetInterfaceException matches none, although it
  // carries a code as a property.
  struct Row {
    bool resultCode;
    bool described;
    bool system;
  } const rows[] = {
      {true, true, false}, {true, true, true}, {false, true, false}, {false, false, false}};
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    try {
      thrower(i);
    } catch (const tova::exception& e) {
      EXPECT_EQ(dynamic_cast<const tova::ResultCodeException*>(&e) != nullptr, rows[i].resultCode);
      EXPECT_EQ(dynamic_cast<const tova::Exception*>(&e) != nullptr, rows[i].described);
      EXPECT_EQ(dynamic_cast<const tova::SystemException*>(&e) != nullptr, rows[i].system);
    }
  }
}

TEST(ExceptionMessageTest, ShortMessagesStayInPlaceLongerOnesTakeOneBlock) {
  // Up to 23 characters stay in place. A longer message gets a block with room for 23 more: length
  // 24 gives a capacity of 47, and 100 gives 123.
  struct Row {
    size_t length;
    bool inPlace;
    size_t capacity;
  } const rows[] = {
      {0, true, 23}, {19, true, 23}, {23, true, 23}, {24, false, 47}, {100, false, 123}};
  for (const Row& row : rows) {
    SCOPED_TRACE(row.length);
    const std::string text(row.length, 'm');
    tova::exception e(kHere, text, 3);
    ASSERT_NE(e.existing_context(), nullptr);
    const tova::detail::SmallString& message = e.existing_context()->message;
    EXPECT_EQ(message.view(), text);
    EXPECT_EQ(message.is_inline(), row.inPlace);
    EXPECT_EQ(message.capacity(), row.capacity);
    EXPECT_EQ(message.c_str()[row.length], '\0');
    EXPECT_TRUE(e.existing_context()->properties.empty());
  }
}

TEST(ResultCodeExceptionTest, TakesOverTheCallersTextAndLeavesItEmptyAndUsable) {
  fake_host::FakeAllocator allocator;
  {
    // These 20 units exceed the 7 that fit in place and go to the heap. The text below has exactly
    // 7 and stays inline, so both ways of moving are covered.
    string16_t longText(u"eight+ units of text", tova::abi_v1_allocator(allocator.AsPrimary()));
    string16_t shortText(u"seven u", tova::abi_v1_allocator(allocator.AsPrimary()));
    const char16_t* heapBlock = longText.data();
    const size_t allocsBefore = allocator.AllocCount();

    tova::ResultCodeException fromHeap(kHere, tova::eNotFound, std::move(longText));
    tova::ResultCodeException fromInline(kHere, tova::eNotFound, std::move(shortText));

    // The same address means that the buffer changed hands. With AllocCount unchanged as well, no
    // text was copied to a new block.
    EXPECT_EQ(fromHeap.description().data(), heapBlock);
    EXPECT_EQ(Units(fromHeap.description()), u"eight+ units of text");
    EXPECT_TRUE(fromInline.description().is_inline());
    EXPECT_EQ(Units(fromInline.description()), u"seven u");
    EXPECT_EQ(allocator.AllocCount(), allocsBefore);
    EXPECT_EQ(fromHeap.existing_context()->message.view(), "");
    EXPECT_EQ(tova::GetExceptionResult(fromHeap), tova::eNotFound);

    // Reading the strings after std::move is valid here, because the move resets them to the empty
    // inline state and leaves them their allocator.
    for (string16_t* caller : {&longText, &shortText}) {
      EXPECT_TRUE(caller->empty());
      EXPECT_TRUE(caller->is_inline());
      EXPECT_EQ(caller->capacity(), 7u);
      EXPECT_EQ(caller->allocator().get(), allocator.AsPrimary());
      // 27 units don't fit in place, so the append has to allocate through the allocator that the
      // moved-from string kept.
      caller->append(u"still usable after the move", 27);
      EXPECT_EQ(Units(*caller), u"still usable after the move");
    }
    // Two callers and two descriptions each hold a reference.
    EXPECT_EQ(allocator.RefCount(), 4);
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
  EXPECT_EQ(allocator.BadFrees(), 0u);
}

TEST(ExceptionCopyTest, CopiesShareOneContextThatOutlivesTheFirstHolder) {
  fake_host::FakeAllocator allocator;
  {
    // Held by pointer so that it can be destroyed while the copy lives on.
    auto first = std::make_unique<tova::CheckResultFailedException>(
        kHere, tova::eNotFound,
        string16_t(u"a description on the heap", tova::abi_v1_allocator(allocator.AsPrimary())));
    const char* whatText = first->what();
    // Stays valid after first is reset, because the copy holds a second reference by then.
    const tova::detail::exception_context* shared = first->existing_context();
    EXPECT_EQ(shared->refCount.load(), 1u);
    const size_t allocsBefore = allocator.AllocCount();

    tova::CheckResultFailedException copy(*first);
    EXPECT_EQ(copy.existing_context(), shared);
    EXPECT_EQ(shared->refCount.load(), 2u);
    // The description is the copy's own, through the same allocator.
    EXPECT_EQ(allocator.AllocCount(), allocsBefore + 1);
    EXPECT_NE(copy.description().data(), first->description().data());
    EXPECT_EQ(copy.description(), first->description());

    first.reset();
    EXPECT_EQ(shared->refCount.load(), 1u);
    // Compares the pointers, not the characters: text returned by what() stays valid as long as
    // one copy holds the context.
    EXPECT_EQ(copy.what(), whatText);
    EXPECT_EQ(tova::GetExceptionResult(copy), tova::eNotFound);
    EXPECT_EQ(Units(copy.description()), u"a description on the heap");
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

TEST(ExceptionCopyTest, AFailedDescriptionCopyGivesBackItsReferences) {
  fake_host::FakeAllocator allocator;
  {
    tova::CheckFailedException source(kHere,
                                      string16_t(u"long enough for a heap buffer",
                                                 tova::abi_v1_allocator(allocator.AsPrimary())));
    source.context();  // a context to share
    // The next Alloc is the one for the copy's own description, so the copy constructor fails
    // midway.
    allocator.FailAllocNumber(1);
    EXPECT_THROW(tova::CheckFailedException copy(source), std::bad_alloc);
    // The failed copy must leave no share in the context behind; a leftover reference would keep
    // the context alive for ever.
    EXPECT_EQ(source.existing_context()->refCount.load(), 1u);
    EXPECT_EQ(allocator.RefCount(), 1);
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

TEST(ExceptionCopyTest, CopiesReleasedOnManyThreadsFreeTheContextOnce) {
  tova::GetInterfaceException original(kHere, 7, 0, tova::eNotFound);
  const tova::detail::exception_context* shared = original.existing_context();
  constexpr int kThreads = 8;
  std::vector<std::unique_ptr<tova::GetInterfaceException>> copies;
  for (int i = 0; i < kThreads; ++i) {
    copies.push_back(std::make_unique<tova::GetInterfaceException>(original));
  }
  // Eight copies and the original make 9.
  EXPECT_EQ(shared->refCount.load(), static_cast<uint32_t>(kThreads + 1));
  std::vector<std::thread> threads;
  // Each thread resets its own element, so the context is what they share. The captured references
  // stay valid because the vector isn't resized any more.
  for (auto& copy : copies) threads.emplace_back([&copy] { copy.reset(); });
  for (auto& thread : threads) thread.join();
  // Read after the joins, when no thread touches the count. The original still holds the last
  // reference, which is why shared can be read here.
  EXPECT_EQ(shared->refCount.load(), 1u);
  EXPECT_EQ(original.existing_context()->message.view(), "Can't get interface");
}

TEST(ExceptionContextTest, ContextIsCreatedOnFirstUseAndNeverByReaders) {
  tova::CheckFailedException e(kHere);
  // The readers come first, since the call of context() below creates what they must not.
  EXPECT_STREQ(e.what(), "Unknown exception");
  EXPECT_EQ(tova::detail::FindProperty(e, "tova.result"), nullptr);
  EXPECT_EQ(e.existing_context(), nullptr);

  tova::detail::exception_context& context = e.context();
  EXPECT_EQ(&e.context(), &context);
  EXPECT_EQ(context.refCount.load(), 1u);
  EXPECT_TRUE(context.message.empty());
  EXPECT_TRUE(context.whatText.empty());
  EXPECT_TRUE(context.callStack.empty());
  EXPECT_TRUE(context.modules.empty());
  EXPECT_TRUE(context.properties.empty());
  EXPECT_EQ(context.properties.allocator().get(), nullptr);
}

TEST(ExceptionNestingTest, NestedFailureKeepsOuterContextAndReachesTheInnerOne) {
  using VersionInfo = tova::property_info<tova::property_keys::Version>;
  const tova::detail::exception_context* outerContext = nullptr;
  bool reachedInner = false;
  try {
    try {
      throw tova::CheckResultFailedException(kHere, "Invalid version part", tova::eInvalidArgument);
    } catch (const tova::exception&) {
      tova::exception outer(source_location{"version", 77}, "Can't parse version",
                            VersionInfo{string8_t("1.x")});
      // Noted before the move, which leaves outer without a context.
      outerContext = outer.existing_context();
      // Must run inside the handler, because throw_with_nested captures the exception being
      // handled. The class it throws derives from both tova::exception and std::nested_exception,
      // so the outer handler can catch it as the former.
      std::throw_with_nested(std::move(outer));
    }
  } catch (const tova::exception& e) {
    EXPECT_EQ(e.existing_context(), outerContext);
    // One reference, because outer was moved into the thrown object and not copied.
    EXPECT_EQ(e.existing_context()->refCount.load(), 1u);
    EXPECT_EQ(e.existing_context()->message.view(), "Can't parse version");
    EXPECT_STREQ(e.file(), "version");
    EXPECT_EQ(e.line(), 77);
    const tova::detail::PropertyValue* version = tova::detail::FindProperty(e, "tova.version");
    ASSERT_NE(version, nullptr);
    EXPECT_EQ(static_cast<const string8_t*>(version->value)->view(), "1.x");
    EXPECT_NE(dynamic_cast<const std::nested_exception*>(&e), nullptr);
    try {
      // Throws the inner exception again. With nothing nested it would return quietly, which
      // reachedInner detects.
      std::rethrow_if_nested(e);
    } catch (const tova::CheckResultFailedException& inner) {
      reachedInner = true;
      EXPECT_EQ(inner.existing_context()->message.view(), "Invalid version part");
      EXPECT_EQ(tova::GetExceptionResult(inner), tova::eInvalidArgument);
    }
  }
  EXPECT_TRUE(reachedInner);
}

TEST(ExceptionNestingTest, MovedFromExceptionHasNoContextAndReleasesNothing) {
  tova::BadQueryInterfaceException source(kHere, 42);
  const tova::detail::exception_context* context = source.existing_context();
  // The context changes owner without a change of count, so just taken gives it back. The source
  // keeps its file name but has to answer what() with the default text.
  tova::BadQueryInterfaceException taken(std::move(source));
  EXPECT_EQ(source.existing_context(), nullptr);
  EXPECT_STREQ(source.what(), "Unknown exception");
  EXPECT_EQ(taken.existing_context(), context);
  EXPECT_EQ(context->refCount.load(), 1u);
  EXPECT_STREQ(source.file(), kHere.file);
}

}  // namespace
