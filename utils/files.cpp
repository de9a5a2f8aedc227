/*
 * Reads and writes whole files in binary mode and collects a directory's files by extension.
 * Reading reports no failure and yields an empty text, while writing throws, so only writers learn
 * what went wrong. The overloads returning a string wrap those that fill one.
 */
#include "utils/files.h"

#include <boost/filesystem.hpp>
#include <fstream>
#include <stdexcept>

#include "utils/message_builder.h"
#include "utils/utf.h"

namespace utils {
namespace {

[[noreturn]] void ThrowFileError(const char* what, const std::string& path) {
  MessageBuilder message;
  message.Append(what).Append(path);
  throw std::runtime_error(message.Text());
}

}  // namespace

void ReadFile(const std::string& path, std::string& out) {
  std::string content;
  std::ifstream file(path, std::ios::in | std::ios::binary);
  if (file.is_open()) {
    char chunk[64 * 1024];
    // The last, shorter chunk makes read fail, so gcount decides whether bytes are left to append:
    // 100000 bytes arrive as 65536 and then 34464.
    while (file.read(chunk, sizeof(chunk)) || file.gcount() > 0) {
      content.append(chunk, static_cast<size_t>(file.gcount()));
    }
    // A read error (a directory, an I/O fault) gives nothing rather than a partial file.
    if (file.bad()) content.clear();
  }
  // Assigned even when opening failed, so the caller's earlier text does not survive.
  out = std::move(content);
}

std::string ReadFile(const std::string& path) {
  std::string content;
  ReadFile(path, content);
  return content;
}

void ReadFileWithoutBom(const std::string& path, std::string& out) {
  ReadFile(path, out);
  StripUtf8BomInPlace(out);
}

std::string ReadFileWithoutBom(const std::string& path) {
  std::string content;
  ReadFileWithoutBom(path, content);
  return content;
}

void WriteFile(const std::string& path, std::string_view content) {
  std::ofstream file(path, std::ios::out | std::ios::binary | std::ios::trunc);
  if (!file.is_open()) ThrowFileError("Can not open file: ", path);
  if (!content.empty()) file.write(content.data(), static_cast<std::streamsize>(content.size()));
  if (!file) ThrowFileError("Can not write file: ", path);
  // Buffered bytes may reach the disk only here, so closing is checked as well; the destructor
  // would hide a failure.
  file.close();
  if (file.fail()) ThrowFileError("Can not write file: ", path);
}

void ListFiles(const std::string& directory, const std::string& extension,
               std::vector<std::string>& out) {
  namespace fs = boost::filesystem;
  for (fs::directory_iterator it(directory), end; it != end; ++it) {
    const fs::path& path = it->path();
    boost::system::error_code error;
    // With an error code, an entry whose status cannot be read is skipped instead of ending the
    // listing.
    if (!fs::is_regular_file(fs::status(path, error))) continue;
    if (path.extension().string() != extension) continue;
    out.push_back(path.string());
  }
}

}  // namespace utils
