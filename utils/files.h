// Whole-file reading and writing and the listing of a directory's files by extension. Free
// functions without state; any thread may call them.
#ifndef UTILS_FILES_H_
#define UTILS_FILES_H_

#include <string>
#include <string_view>
#include <vector>

namespace utils {

// `out` becomes the file's bytes (binary mode); a file that cannot be opened or read gives an
// empty text and no error.
void ReadFile(const std::string& path, std::string& out);
std::string ReadFile(const std::string& path);

// As ReadFile, then one leading UTF-8 byte-order mark removed.
void ReadFileWithoutBom(const std::string& path, std::string& out);
std::string ReadFileWithoutBom(const std::string& path);

// Creates or truncates the file and writes exactly `content`. Throws std::runtime_error
// "Can not open file: <path>" or, when writing or closing fails, "Can not write file: <path>".
void WriteFile(const std::string& path, std::string_view content);

// Appends to `out` (neither cleared nor sorted) the path of each regular file directly inside
// `directory` (symbolic links followed) whose extension, from the last dot on, equals
// `extension` byte for byte. A missing or unreadable directory throws
// boost::filesystem::filesystem_error.
void ListFiles(const std::string& directory, const std::string& extension,
               std::vector<std::string>& out);

}  // namespace utils

#endif  // UTILS_FILES_H_
