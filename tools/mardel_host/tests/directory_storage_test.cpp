// The host's database storage over a directory: its listing and its file streams.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>

#include "tools/mardel_host/host_services.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/result_codes.h"
#include "tova/rtl/vector.h"

namespace mardel_host {
namespace {

// Checks the listing and the stream positions of DirectoryStorage against a real temporary
// directory. The fixture creates the directory with one ten-byte file before each test and removes
// it afterwards, so links added by one test do not reach the next.
class DirectoryStorageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::filesystem::create_directories(m_directory);
    std::ofstream(m_directory / "mardel_rule.dat", std::ios::binary) << "0123456789";
  }
  void TearDown() override { std::filesystem::remove_all(m_directory); }

  // The process id keeps test processes running at the same time out of each other's directory.
  const std::filesystem::path m_directory =
      std::filesystem::temp_directory_path() /
      ("mardel_host_directory_storage_" + std::to_string(getpid()));
};

TEST_F(DirectoryStorageTest, DanglingLinkIsLeftOutOfTheListing) {
  // Whichever place the link takes in the directory order, it neither shows nor fails.
  for (const char* link : {"0_dangling.dat", "z_dangling.dat"}) {
    // The target is not created, so both links dangle. Their names sort before and after
    // mardel_rule.dat.
    std::filesystem::create_symlink(m_directory / "missing", m_directory / link);
  }
  DirectoryStorage storage(m_directory.string());
  tova::types::vector_t<tova::string16_t> names;
  ASSERT_EQ(storage.ListItems(tova::string16_t(), names), tova::sOk);
  // Three entries exist on disk, but only the regular file may be listed.
  ASSERT_EQ(names.size(), 1u);
  EXPECT_EQ(std::u16string(names[0].data(), names[0].size()), u"mardel_rule.dat");
}

TEST_F(DirectoryStorageTest, SeekBeyondTheLargestPositionIsRefused) {
  DirectoryStorage storage(m_directory.string());
  const std::u16string name = u"mardel_rule.dat";
  tova::IObject* item = nullptr;
  ASSERT_EQ(storage.OpenItem(tova::string16_t(name.data(), name.size()), 0, &item), tova::sOk);
  tova::IIO* io = nullptr;
  ASSERT_EQ(storage.OpenIO(item, &io), tova::sOk);
  constexpr int64_t kMax = std::numeric_limits<int64_t>::max();
  uint64_t position = 0;
  // The end is at 10, and 10 plus the largest int64_t does not fit, so the seek is refused.
  EXPECT_EQ(io->Seek(tova::IIO::kSeekEnd, kMax, &position), tova::eInvalidArgument);
  // A position far beyond the ten bytes is accepted as long as it can be represented.
  EXPECT_EQ(io->Seek(tova::IIO::kSeekBegin, kMax, &position), tova::sOk);
  EXPECT_EQ(position, static_cast<uint64_t>(kMax));
  EXPECT_EQ(io->Seek(tova::IIO::kSeekCurrent, 1, &position), tova::eInvalidArgument);
  // Landing on 0 also shows that the refused step of 1 left the position at the maximum.
  EXPECT_EQ(io->Seek(tova::IIO::kSeekCurrent, -kMax, &position), tova::sOk);
  EXPECT_EQ(position, 0u);
  EXPECT_EQ(io->Seek(tova::IIO::kSeekCurrent, -1, &position), tova::eInvalidArgument);
  // The stream and the item are released before the count is read; the storage is a local object
  // and must have no references left when it goes out of scope.
  io->Release();
  item->Release();
  EXPECT_EQ(storage.Refs(), 0u);
}

}  // namespace
}  // namespace mardel_host
