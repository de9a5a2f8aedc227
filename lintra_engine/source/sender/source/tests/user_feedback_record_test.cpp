// The feedback record's helper and the element helper of its redirect list, as the host
// serializer calls them, over tracking allocators.
#include "lintra_engine/source/sender/source/user_feedback_record.h"

#include <gtest/gtest.h>

#include <new>
#include <string>
#include <vector>

#include "testing/fake_host/fake_allocator.h"
#include "tova/rtl/result_codes.h"

namespace qarn {
namespace stat {
namespace {

using Strings = tova::types::vector_t<tova::string8_t>;

// Drives the record's helper and the list helper through the constant descriptor, with untyped
// pointers as a serializer would. The fake allocators count living blocks, wrong frees and
// references, which shows whether each text and list returns its memory to its own allocator.
// Records therefore live in inner scopes that close before the counts are read. The tests go from
// the list helper alone, through construction and destruction of a record, to assignment between
// records of different allocators.
const tova::SerObjDescriptorHelper& Helper() {
  return *kAntiphishingUserFeedbackDescriptor->helper;
}

// Copies the texts by length into standard strings, so the result stays valid after the list is
// changed or moved from.
std::vector<std::string> Texts(const Strings& strings) {
  std::vector<std::string> texts;
  for (const tova::string8_t& s : strings) texts.emplace_back(s.data(), s.size());
  return texts;
}

// Texts longer than the inline buffer, so each lives in a block of `allocator`.
void Fill(AntiphishingUserFeedback& record, tova::IAllocator* allocator, const std::string& tag) {
  // Handed to every text and to the list. Without it their blocks would not come from the tracked
  // allocator and the counts would prove nothing.
  const tova::abi_v1_allocator from(allocator);
  record.version = tova::string8_t(("version on the heap " + tag).c_str(), from);
  record.url = tova::string8_t(("http://a-long-page-url/" + tag).c_str(), from);
  Strings redirects(from);
  redirects.emplace_back(("http://first-redirect/" + tag).c_str(), from);
  redirects.emplace_back(("http://second-redirect/" + tag).c_str(), from);
  record.redirectUrls = std::move(redirects);
}

TEST(UserFeedbackRecordTest, RedirectListHelper) {
  const tova::SerVectorHelper& helper = *kRedirectUrlsHelper;
  // Entry 2 is redirectUrls, after version and url; its field entry is where the list helper is
  // found.
  EXPECT_EQ(kAntiphishingUserFeedbackDescriptor->fields[2].elementHelper, &helper);
  Strings list;
  list.emplace_back("a");
  list.emplace_back("b");
  uint32_t size = 0;
  EXPECT_EQ(helper.GetSize(&list, &size), tova::sOk);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(helper.GetElementSize(&size), tova::sOk);
  // The size of one string8_t, the same 48 bytes that separate version from url in the record.
  EXPECT_EQ(size, 48u);
  void* element = nullptr;
  EXPECT_EQ(helper.GetElement(&list, 1, &element), tova::sOk);
  // The helper gives the address of the element inside the list, not of a copy. Index 2 equals the
  // size and is the first one refused.
  EXPECT_EQ(element, &list[1]);
  EXPECT_EQ(helper.GetElement(&list, 2, &element), tova::eInvalidArgument);
  // Starts non-null so that clearing it is visible. The elements are plain strings, for which the
  // helper has no descriptor to give.
  const tova::SerObjDescriptor* descriptor = kAntiphishingUserFeedbackDescriptor;
  EXPECT_EQ(helper.GetElementDescriptor(&descriptor), tova::eNotFound);
  EXPECT_EQ(descriptor, nullptr);

  // Growing from two to four keeps "a" and "b" and adds empty texts; shrinking to one drops
  // elements from the end.
  EXPECT_EQ(helper.Resize(&list, 4), tova::sOk);
  EXPECT_EQ(Texts(list), (std::vector<std::string>{"a", "b", "", ""}));
  EXPECT_EQ(helper.Resize(&list, 1), tova::sOk);
  EXPECT_EQ(Texts(list), std::vector<std::string>{"a"});

  EXPECT_EQ(helper.Resize(nullptr, 1), tova::eInvalidArgument);
  EXPECT_EQ(helper.GetSize(nullptr, &size), tova::eInvalidArgument);
  EXPECT_EQ(helper.GetSize(&list, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(helper.GetElement(nullptr, 0, &element), tova::eInvalidArgument);
  EXPECT_EQ(helper.GetElement(&list, 0, nullptr), tova::eInvalidArgument);
  EXPECT_EQ(helper.GetElementDescriptor(nullptr), tova::eInvalidArgument);
  EXPECT_EQ(helper.GetElementSize(nullptr), tova::eInvalidArgument);
}

TEST(UserFeedbackRecordTest, ConstructCreateAndDestroy) {
  // Construct uses placement new, so the caller supplies memory of the right size and alignment.
  alignas(AntiphishingUserFeedback) unsigned char memory[sizeof(AntiphishingUserFeedback)];
  Helper().Construct(memory, nullptr);
  auto* empty = reinterpret_cast<AntiphishingUserFeedback*>(memory);
  EXPECT_EQ(empty->version.size(), 0u);
  EXPECT_EQ(empty->url.size(), 0u);
  EXPECT_EQ(empty->redirectUrls.size(), 0u);
  // Runs the destructor only; the memory stays with the caller.
  Helper().Destroy(memory);

  fake_host::FakeAllocator allocator;
  {
    AntiphishingUserFeedback source;
    Fill(source, &allocator, "s");
    void* copy = Helper().Create(&source, &allocator);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(static_cast<AntiphishingUserFeedback*>(copy)->url, source.url);
    EXPECT_EQ(Texts(static_cast<AntiphishingUserFeedback*>(copy)->redirectUrls),
              Texts(source.redirectUrls));
    // Destroy gives back the texts and the list, Free then the record's own block. The other order
    // would run the destructor on freed memory.
    Helper().Destroy(copy);
    allocator.Free(copy);

    EXPECT_EQ(Helper().Create(&source, nullptr), nullptr);
    // The record's own block is refused, so Create has nothing to undo and returns null.
    allocator.FailAllocNumber(1);
    EXPECT_EQ(Helper().Create(&source, &allocator), nullptr);
    allocator.FailAllocNumber(2);  // the record's block, then a text of the copy fails
    EXPECT_EQ(Helper().Create(&source, &allocator), nullptr);
    allocator.FailAllocNumber(0);
  }
  EXPECT_EQ(allocator.LiveBlocks(), 0u);
  EXPECT_EQ(allocator.BadFrees(), 0u);
  EXPECT_EQ(allocator.RefCount(), 0);
}

// Every block goes back to the allocator that made it.
TEST(UserFeedbackRecordTest, AssignAcrossAllocators) {
  fake_host::FakeAllocator first;
  fake_host::FakeAllocator second;
  {
    AntiphishingUserFeedback source;
    AntiphishingUserFeedback destination;
    Fill(source, &first, "one");
    Fill(destination, &second, "two");
    // The texts stay in blocks of the second allocator, while the list now comes from the first.
    // The destination holds memory of both, and each part must remember its own.
    Helper().CopyAssign(&source, &destination);
    EXPECT_EQ(destination.version, source.version);
    EXPECT_EQ(destination.url, source.url);
    EXPECT_EQ(Texts(destination.redirectUrls), Texts(source.redirectUrls));

    Helper().CopyAssign(&destination, &destination);
    EXPECT_EQ(destination.url, source.url);

    AntiphishingUserFeedback moved;
    Fill(moved, &second, "three");
    // Taken before the move, because the source's list can't be relied on afterwards.
    const std::vector<std::string> redirects = Texts(source.redirectUrls);
    EXPECT_EQ(Helper().MoveAssign(&source, &moved), 1);
    EXPECT_EQ(Texts(moved.redirectUrls), redirects);
    // The helper returns early when both pointers are equal; moving the list into itself could
    // otherwise lose its elements.
    EXPECT_EQ(Helper().MoveAssign(&moved, &moved), 1);
    EXPECT_EQ(Texts(moved.redirectUrls), redirects);
  }
  // A block returned to the wrong allocator would leave the one that made it with a living block.
  for (const fake_host::FakeAllocator* allocator : {&first, &second}) {
    EXPECT_EQ(allocator->LiveBlocks(), 0u);
    EXPECT_EQ(allocator->BadFrees(), 0u);
    EXPECT_EQ(allocator->RefCount(), 0);
  }
}

}  // namespace
}  // namespace stat
}  // namespace qarn
