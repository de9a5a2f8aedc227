// PageText: real HTML for benchmarks, the files under /usr/share/doc joined in path order. Exits
// the process when the machine has too little of it.
#ifndef BENCH_PAGE_TEXT_H_
#define BENCH_PAGE_TEXT_H_

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace bench {

// The HTML files under /usr/share/doc in path order, joined up to `size` bytes.
inline std::string PageText(size_t size) {
  std::vector<std::filesystem::path> files;
  for (const auto& entry : std::filesystem::recursive_directory_iterator(
           "/usr/share/doc", std::filesystem::directory_options::skip_permission_denied)) {
    if (entry.is_regular_file() && entry.path().extension() == ".html") {
      files.push_back(entry.path());
    }
  }
  std::sort(files.begin(), files.end());
  std::string text;
  for (const auto& path : files) {
    std::ifstream in(path, std::ios::binary);
    text.append(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    if (text.size() >= size) break;
  }
  if (text.size() < size) {
    std::fprintf(stderr, "not enough HTML under /usr/share/doc\n");
    std::exit(1);
  }
  text.resize(size);
  return text;
}

}  // namespace bench

#endif  // BENCH_PAGE_TEXT_H_
