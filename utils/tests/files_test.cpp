/*
 * Runs the file helpers against real files: round trips, unreadable paths, byte order marks, error
 * texts and directory listing. Each test works in its own new directory, which SetUp makes and
 * TearDown removes with its contents, so no test sees files another one left.
 */
#include "utils/files.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <boost/filesystem.hpp>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

namespace fs = boost::filesystem;

class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Each % becomes a random hex digit, which keeps test runs at the same time out of each
    // other's directories.
    dir_ = fs::temp_directory_path() / fs::unique_path("files-test-%%%%-%%%%-%%%%");
    fs::create_directories(dir_);
  }
  void TearDown() override { fs::remove_all(dir_); }
  std::string Path(const std::string& name) const { return (dir_ / name).string(); }

  fs::path dir_;
};

TEST_F(FilesTest, WriteThenReadKeepsEveryByte) {
  const std::string content("a\0b\xEF\xBB\xBF\r\n\xff", 8);
  utils::WriteFile(Path("f"), content);
  EXPECT_EQ(utils::ReadFile(Path("f")), content);
  // Starts non-empty, so a read that appended to the old text would fail the comparison.
  std::string out = "stale";
  utils::ReadFile(Path("f"), out);
  EXPECT_EQ(out, content);

  // Rewriting truncates.
  utils::WriteFile(Path("f"), "xy");
  EXPECT_EQ(utils::ReadFile(Path("f")), "xy");
  utils::WriteFile(Path("f"), "");
  EXPECT_EQ(utils::ReadFile(Path("f")), "");

  const std::string big(300000, 'q');
  utils::WriteFile(Path("big"), big);
  EXPECT_EQ(utils::ReadFile(Path("big")), big);
}

TEST_F(FilesTest, UnreadablePathsReadAsEmpty) {
  std::string out = "stale";
  utils::ReadFile(Path("missing"), out);
  EXPECT_EQ(out, "");
  // Reading a directory gives the same empty result as a missing file, without an exception.
  EXPECT_EQ(utils::ReadFile(dir_.string()), "");  // a directory
}

TEST_F(FilesTest, ReadWithoutBomRemovesOneMark) {
  // Two marks in a row show that the removal does not repeat: the second one stays as content.
  utils::WriteFile(Path("bom"), "\xEF\xBB\xBF\xEF\xBB\xBFx");
  EXPECT_EQ(utils::ReadFileWithoutBom(Path("bom")), "\xEF\xBB\xBFx");
  std::string out;
  utils::ReadFileWithoutBom(Path("bom"), out);
  EXPECT_EQ(out, "\xEF\xBB\xBFx");
}

TEST_F(FilesTest, WriteFailuresThrow) {
  // The parent directories do not exist, and WriteFile is expected to report that instead of
  // making them.
  const std::string path = Path("no/such/dir/f");
  try {
    utils::WriteFile(path, "x");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    EXPECT_EQ(std::string(e.what()), "Can not open file: " + path);
  }
  // A full device must not look like success.
  if (access("/dev/full", W_OK) == 0) {
    try {
      // This device opens normally and then refuses the data for lack of space, so the error names
      // the write and not the open.
      utils::WriteFile("/dev/full", std::string(100000, 'x'));
      FAIL() << "no error";
    } catch (const std::runtime_error& e) {
      EXPECT_EQ(std::string(e.what()), "Can not write file: /dev/full");
    }
  }
}

TEST_F(FilesTest, LongPathIsCutInTheMessage) {
  const std::string path = "/nonexistent/" + std::string(600, 'p');
  try {
    utils::WriteFile(path, "x");
    FAIL() << "no error";
  } catch (const std::runtime_error& e) {
    // The path has 613 characters; its first 508 and the three dots make 511.
    EXPECT_EQ(std::string(e.what()), "Can not open file: " + path.substr(0, 508) + "...");
  }
}

TEST_F(FilesTest, ListFilesMatchesTheExtensionExactly) {
  for (const char* name : {"x.ur", "y.ur", "x.UR", "x.ur.bak", "ur", ".ur", "z.u"}) {
    utils::WriteFile(Path(name), "1");
  }
  // Neither the directory, whose name matches, nor the file inside it may be listed: the listing
  // takes files of one level.
  fs::create_directory(dir_ / "d.ur");
  utils::WriteFile(Path("d.ur/inner.ur"), "1");
  // A link to a file is listed under the link's own name; a link whose target is missing is left
  // out.
  fs::create_symlink(dir_ / "y.ur", dir_ / "link.ur");
  fs::create_symlink(dir_ / "missing", dir_ / "broken.ur");

  // An entry put in beforehand shows that ListFiles appends to the vector and does not clear it.
  std::vector<std::string> found = {"kept"};
  utils::ListFiles(dir_.string(), ".ur", found);
  ASSERT_FALSE(found.empty());
  EXPECT_EQ(found.front(), "kept");
  // Directory order is unspecified, so the new entries are sorted; the first element stays out of
  // the sort.
  std::sort(found.begin() + 1, found.end());
  // The file-system library takes the whole name ".ur" as the extension.
  EXPECT_EQ(found, (std::vector<std::string>{"kept", Path(".ur"), Path("link.ur"), Path("x.ur"),
                                             Path("y.ur")}));
}

TEST_F(FilesTest, ListFilesOfMissingDirectoryThrows) {
  std::vector<std::string> found;
  EXPECT_THROW(utils::ListFiles(Path("missing"), ".ur", found), fs::filesystem_error);
  EXPECT_TRUE(found.empty());
}

}  // namespace
