/*
 * Runs the certificate chain wrapper against fake host objects that count references, calls and
 * live memory blocks. MakeCertificateChain takes a reference on the host chain, GetLeafCertificate
 * fetches the encoded leaf from it, and the returned certificate owns those bytes and parses them
 * on each Parse call. The tests follow that ownership through success, a missing leaf and host
 * failures. The rest check how a parse failure, with its nested exceptions, becomes the text of
 * one runtime error.
 */
#include "source/component/ssl/ssl_certificates.h"

#include <gtest/gtest.h>

#include <exception>
#include <stdexcept>
#include <string>

#include "source/component/ssl/tests/der_builder.h"
#include "testing/fake_host/fake_allocator.h"
#include "testing/fake_host/fake_certificate.h"
#include "tova/rtl/error_handling/check_exceptions.h"
#include "tova/rtl/error_handling/exception_result.h"
#include "tova/rtl/result_codes.h"

namespace ostrel {
namespace mardel {
namespace ssl {
namespace {

#include "source/component/ssl/tests/data/alt_names/alt_names.inc"

using fake_host::FakeAllocator;
using fake_host::FakeServerCertificate;
using fake_host::FakeServerCertificateChain;
using phishing::ssl::CertificateInfo;
using phishing::ssl::ICertificate;
using phishing::ssl::ICertificateChain;

// The length is passed explicitly because DER may contain zero octets, which would end a C string
// early.
const std::string kAllKinds(reinterpret_cast<const char*>(k_all_kinds), sizeof(k_all_kinds));

TEST(CertificateChainTest, NullHostChainGivesNoChain) {
  EXPECT_EQ(MakeCertificateChain(nullptr), nullptr);
}

TEST(CertificateChainTest, HoldsTheHostChainAndCopiesTheLeaf) {
  // Locals are destroyed in reverse order, so the allocator outlives the leaf and the host chain
  // that use it.
  FakeAllocator allocator;
  FakeServerCertificate leaf(kAllKinds, &allocator);
  FakeServerCertificateChain host(&leaf);
  {
    // The chain lives in an inner block so that the drop of its host reference can be checked
    // after the block.
    const std::shared_ptr<ICertificateChain> chain = MakeCertificateChain(host.AsPrimary());
    ASSERT_NE(chain, nullptr);
    EXPECT_EQ(host.RefCount(), 1);
    EXPECT_EQ(host.GetLeafCalls(), 0u);  // nothing is read before it is asked for

    std::shared_ptr<ICertificate> certificate = chain->GetLeafCertificate();
    ASSERT_NE(certificate, nullptr);
    EXPECT_TRUE(host.LastLeafWasNull());
    EXPECT_TRUE(leaf.LastVectorWasEmpty());
    EXPECT_EQ(leaf.RefCount(), 0);  // released before GetLeafCertificate returns

    const auto data = certificate->GetData();
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(data.first), data.second), kAllKinds);
    // The bytes stay in the host allocator's block until the certificate goes.
    EXPECT_EQ(allocator.LiveBlocks(), 1u);
    // The certificate keeps one reference on the allocator, which it needs later to give the block
    // back.
    EXPECT_EQ(allocator.RefCount(), 1);

    // Parsing twice shows that Parse does not use up the stored bytes and gives equal results each
    // time.
    const CertificateInfo first = certificate->Parse();
    const CertificateInfo second = certificate->Parse();
    EXPECT_EQ(first.subjectCN, "names.example");
    // The seven groups are the name kinds 0, 1, 2, 4, 6, 7 and 8; several values of one kind share
    // a group.
    EXPECT_EQ(first.subjectAltNames.size(), 7u);
    EXPECT_EQ(first.hash, second.hash);
    EXPECT_EQ(first.issuerCN, second.issuerCN);
    // This must be fatal: the loop indexes both vectors by the size of the first.
    ASSERT_EQ(first.subjectAltNames.size(), second.subjectAltNames.size());
    for (size_t i = 0; i < first.subjectAltNames.size(); ++i) {
      EXPECT_EQ(first.subjectAltNames[i].type, second.subjectAltNames[i].type);
      EXPECT_EQ(first.subjectAltNames[i].values, second.subjectAltNames[i].values);
    }

    // Dropping the certificate frees the block and the allocator reference, while the host chain
    // stays referenced until the wrapper goes.
    certificate.reset();
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
    EXPECT_EQ(allocator.BadFrees(), 0u);
    EXPECT_EQ(host.RefCount(), 1);
  }
  EXPECT_EQ(host.RefCount(), 0);
}

TEST(CertificateChainTest, LeafBytesWithoutAllocatorAreFreedWithFree) {
  FakeServerCertificate leaf(kAllKinds);  // malloc'ed; ASan reports a leak or a bad free
  FakeServerCertificateChain host(&leaf);
  // The chain is a temporary that dies at the end of this statement, so the certificate must stay
  // usable without it.
  const auto certificate = MakeCertificateChain(host.AsPrimary())->GetLeafCertificate();
  ASSERT_NE(certificate, nullptr);
  EXPECT_EQ(certificate->GetData().second, kAllKinds.size());
}

TEST(CertificateChainTest, NoLeafIsNotAnError) {
  FakeServerCertificateChain host(nullptr);
  const auto chain = MakeCertificateChain(host.AsPrimary());
  // A host that succeeds without supplying a leaf gives null here, not an exception, so callers
  // have to test the pointer.
  EXPECT_EQ(chain->GetLeafCertificate(), nullptr);
  EXPECT_EQ(host.GetLeafCalls(), 1u);
}

TEST(CertificateChainTest, HostFailuresAreThrownWithTheirCode) {
  struct Case {
    const char* name;
    bool chainFails;
  };
  for (const Case& c : {Case{"GetLeafCertificate", true}, Case{"GetEncoded", false}}) {
    SCOPED_TRACE(c.name);
    // Fresh fakes for each case start the counters at zero, so the checks below see one failure
    // only.
    FakeAllocator allocator;
    FakeServerCertificate leaf(kAllKinds, &allocator);
    FakeServerCertificateChain host(&leaf);
    (c.chainFails ? host.FailWith(tova::eNotReady) : leaf.FailWith(tova::eNotReady));
    const auto chain = MakeCertificateChain(host.AsPrimary());
    try {
      chain->GetLeafCertificate();
      // This records a failure inside the try block, so the cleanup checks after it still run when
      // nothing is thrown.
      ADD_FAILURE() << "no exception";
    } catch (const tova::CheckResultFailedException& e) {
      EXPECT_EQ(tova::GetExceptionResult(e), tova::eNotReady);
      EXPECT_STREQ(e.file(), "source/component/ssl/ssl_certificates");
      EXPECT_TRUE(e.description().empty());
    }
    // The vector the host filled is freed, the leaf released.
    EXPECT_EQ(leaf.RefCount(), 0);
    EXPECT_EQ(allocator.LiveBlocks(), 0u);
    EXPECT_EQ(allocator.RefCount(), 0);
    // When the chain itself fails there is no leaf to encode, so GetEncoded must not be reached;
    // otherwise it is tried once.
    EXPECT_EQ(leaf.GetEncodedCalls(), c.chainFails ? 0u : 1u);
  }
}

TEST(CertificateChainTest, PassThroughForwardsToTheHost) {
  FakeServerCertificateChain host;
  host.SetReservedAnswer(tova::eNotImplemented);
  int argument = 0;
  // Both the code and the argument's address must come through unchanged.
  EXPECT_EQ(MakeCertificateChain(host.AsPrimary())->PassThrough(&argument), tova::eNotImplemented);
  EXPECT_EQ(host.ReservedCalls(), 1u);
  EXPECT_EQ(host.LastReservedArgument(), &argument);
}

TEST(CertificateTest, ParseFailureIsOneRuntimeErrorWithTheReaderText) {
  struct Case {
    const char* name;
    std::string der;
    const char* expected;
  };
  // In the last case the outer SEQUENCE of 5 octets holds just one inner SEQUENCE, 30 03 02 01 01.
  // The step from that element to the signature therefore runs past the end. The expected texts
  // stop at the opening parenthesis, which leaves the source line number out of the comparison.
  const Case cases[] = {
      {"empty", "",
       "Invalid root Certificate iterator. At source/component/ssl/detail/x509_parser("},
      {"not a SEQUENCE", testing::der::Integer(1),
       "Iterator type of Certificate is not <SEQUENCE>. At source/component/ssl/detail/"
       "x509_parser("},
      // Result-code failures end their description with the code.
      {"a step past the end", testing::der::Hex("30 05 30 03 02 01 01"),
       "Failed to retrieve signature iterator: 0x8000004c"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    tova::types::vector_t<unsigned char> der;
    const auto* bytes = reinterpret_cast<const unsigned char*>(c.der.data());
    der.append(bytes, bytes + c.der.size());
    const Certificate certificate(std::move(der));
    for (int attempt = 0; attempt < 2; ++attempt) {  // a later Parse tries again
      try {
        certificate.Parse();
        ADD_FAILURE() << "no exception";
      } catch (const std::runtime_error& e) {
        const std::string what = e.what();
        // Searching backwards from position 0 can match only at the start, so this is a prefix
        // test.
        EXPECT_EQ(what.rfind("detail::ParseX509Certificate failed with \"", 0), 0u) << what;
        EXPECT_NE(what.find(c.expected), std::string::npos) << what;
        EXPECT_EQ(what.back(), '"');
      }
    }
  }
}

// Runs the thrower and returns what it threw as a pointer that keeps the exception alive after the
// handler ends. A thrower that returns normally gives null.
std::exception_ptr Nested(std::function<void()> thrower) {
  try {
    thrower();
  } catch (...) {
    return std::current_exception();
  }
  return nullptr;
}

TEST(CertificateTest, FailureTextJoinsNestedLevels) {
  const auto check = [] {
    throw tova::CheckFailedException({"inner_file", 7}, tova::string16_t(u"inner"));
  };
  struct Case {
    const char* name;
    std::exception_ptr failure;
    const char* text;
  };
  // Texts are joined from the outermost level inwards with nothing added between them; the
  // semicolons belong to the test messages. In the three-level case bad_alloc wraps out_of_range,
  // which wraps the int 42, and a value that is not an exception object reads as "unknown
  // exception".
  const Case cases[] = {
      {"framework exception", Nested(check),
       "detail::ParseX509Certificate failed with \"inner. At inner_file(7) \""},
      {"standard wrapping framework", Nested([&] {
         // std::throw_with_nested captures the exception being handled, so it has to be called
         // inside the catch block to build a second level.
         try {
           check();
         } catch (...) {
           std::throw_with_nested(std::logic_error("outer;"));
         }
       }),
       "detail::ParseX509Certificate failed with \"outer;inner. At inner_file(7) \""},
      {"three levels", Nested([] {
         try {
           try {
             throw 42;
           } catch (...) {
             std::throw_with_nested(std::out_of_range("b;"));
           }
         } catch (...) {
           std::throw_with_nested(std::bad_alloc());
         }
       }),
       "detail::ParseX509Certificate failed with \"std::bad_allocb;unknown exception\""},
      {"a character with no narrow form gives nothing for its level", Nested([] {
         try {
           // One lone surrogate is enough to lose this level's whole text, including its file and
           // line, while the outer text survives.
           throw tova::CheckFailedException({"f", 1}, tova::string16_t(u"\xFFFE\xD800"));
         } catch (...) {
           std::throw_with_nested(std::runtime_error("outer"));
         }
       }),
       "detail::ParseX509Certificate failed with \"outer\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(DescribeParseFailure(c.failure), c.text);
  }
}

}  // namespace
}  // namespace ssl
}  // namespace mardel
}  // namespace ostrel
