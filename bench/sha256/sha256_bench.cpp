// Throughput of Sha256::Digest beside OpenSSL's EVP SHA-256 (the baseline) over the same
// buffers: 64-byte messages, 1 KiB, 8 KiB, 1 MiB and 10 MiB buffers. OpenSSL gets its fastest
// form: a fetched algorithm and one reused context.
#include <benchmark/benchmark.h>
#include <openssl/evp.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <random>
#include <string>

#include "bench/ratio_report.h"
#include "engine/sha256.h"
#include "engine/sha256_transforms.h"

namespace {

const std::string& Buffer() {
  static const std::string buffer = [] {
    std::string bytes(10 << 20, '\0');
    std::mt19937 random(1);
    for (char& c : bytes) c = static_cast<char>(random());
    return bytes;
  }();
  return buffer;
}

class OpenSslSha256 {
 public:
  OpenSslSha256() : md_(EVP_MD_fetch(nullptr, "SHA256", nullptr)), context_(EVP_MD_CTX_new()) {}
  ~OpenSslSha256() {
    EVP_MD_CTX_free(context_);
    EVP_MD_free(md_);
  }
  void Digest(const void* data, size_t length, unsigned char* out) {
    unsigned int size = 0;
    EVP_DigestInit_ex2(context_, md_, nullptr);
    EVP_DigestUpdate(context_, data, length);
    EVP_DigestFinal_ex(context_, out, &size);
  }

 private:
  EVP_MD* md_;
  EVP_MD_CTX* context_;
};

// Our digests must equal OpenSSL's before any figure means anything.
void CheckAgreement() {
  OpenSslSha256 openssl;
  const std::string& buffer = Buffer();
  for (size_t length : {size_t{0}, size_t{55}, size_t{56}, size_t{63}, size_t{64}, size_t{65},
                        size_t{1024}, size_t{8192}, size_t{1} << 20, buffer.size()}) {
    unsigned char expected[32];
    openssl.Digest(buffer.data(), length, expected);
    if (std::memcmp(Sha256::Digest(buffer.data(), length).data(), expected, 32) != 0) {
      std::fprintf(stderr, "digest differs from OpenSSL at length %zu\n", length);
      std::abort();
    }
  }
}

void SetBytes(benchmark::State& state, size_t length) {
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * static_cast<int64_t>(length));
}

void BM_Mardel(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  const std::string& buffer = Buffer();
  size_t offset = 0;
  for (auto _ : state) {
    benchmark::DoNotOptimize(Sha256::Digest(buffer.data() + offset, length));
    offset = (offset + length) % (buffer.size() - length + 1);
  }
  SetBytes(state, length);
}

void BM_OpenSsl(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  const std::string& buffer = Buffer();
  OpenSslSha256 openssl;
  unsigned char digest[32];
  size_t offset = 0;
  for (auto _ : state) {
    openssl.Digest(buffer.data() + offset, length, digest);
    benchmark::DoNotOptimize(digest);
    offset = (offset + length) % (buffer.size() - length + 1);
  }
  SetBytes(state, length);
}

// The portable compression alone, for the machines without SHA extensions.
void BM_MardelPortableTransform(benchmark::State& state) {
  const size_t length = static_cast<size_t>(state.range(0));
  const uint8_t* data = reinterpret_cast<const uint8_t*>(Buffer().data());
  uint32_t words[8] = {};
  for (auto _ : state) {
    sha256_detail::TransformPortable(words, data, length / 64);
    benchmark::DoNotOptimize(words);
  }
  SetBytes(state, length);
}

BENCHMARK(BM_Mardel)->Arg(64)->Arg(1 << 10)->Arg(8 << 10)->Arg(1 << 20)->Arg(10 << 20);
BENCHMARK(BM_OpenSsl)->Arg(64)->Arg(1 << 10)->Arg(8 << 10)->Arg(1 << 20)->Arg(10 << 20);
BENCHMARK(BM_MardelPortableTransform)->Arg(10 << 20);

}  // namespace

int main(int argc, char** argv) {
  CheckAgreement();
  return mardel_bench::RunWithRatios(argc, argv, {{"BM_Mardel", "BM_OpenSsl"}});
}
