/*
 * Offers the HTML of a checked page to the host's asynchronous peer sender, once for each item
 * that asks for it. Send passes every item to SendItemOf, which checks the page, wraps its body in
 * an HtmlIo stream and starts the transfer with a callback that carries the message id. HtmlIo
 * shares ownership of the page's extractor, so the body outlives the Send call while the stream is
 * held.
 */
#include "source/component/p2p/sender_async.h"

#include <array>
#include <stdexcept>
#include <string>
#include <utility>

#include "source/component/p2p/sender_callback.h"
#include "source/component/service/trace_line.h"
#include "tova/memory_io/memory_io.h"
#include "tova/object/ifaces.h"
#include "tova/object/object_impl.h"
#include "tova/object/object_ptr.h"
#include "tova/object/service_providers.h"
#include "tova/rtl/error_handling/manage_exception.h"
#include "tova/trace/trace_record.h"
#include "utils/hex.h"
#include "web_analysis/content_type.h"
#include "web_analysis/web_data_extractor.h"
#include "web_analysis/web_data_getters.h"

namespace phishing {
namespace p2p {
namespace {

using ostrel::mardel::TraceLine;
using web_analysis::ContentType;
using web_analysis::WebDataItem;

using tova::trace::kLevelCall;
using tova::trace::kLevelError;
using tova::trace::kLevelWarning;

using Digest = std::array<uint8_t, 32>;

bool IsHtml(web_analysis::WebDataExtractor& page) {
  return web_analysis::GetWebDataItem<ContentType>(page, WebDataItem::ContentType) ==
         ContentType::HTML;
}

// The payload stream of one page sample: the cached body, kept alive with the page's extractor
// for as long as the host holds the stream.
class HtmlIo : public tova::object::Ifaces<tova::IIO> {
 public:
  // Asks for the body only when the page is HTML, and throws when there is none, so a finished
  // stream has an inner stream to forward to. The exception ends up in the catch of
  // P2PSenderAsync::Send.
  explicit HtmlIo(std::shared_ptr<web_analysis::WebDataExtractor> page) : m_page(std::move(page)) {
    const auto* body = IsHtml(*m_page)
                           ? web_analysis::GetWebDataItemPtr<std::shared_ptr<const std::string>>(
                                 *m_page, WebDataItem::Html)
                           : nullptr;
    if (body == nullptr || *body == nullptr) {
      throw std::invalid_argument("P2P HtmlIo: got non-html content");
    }
    m_inner = tova::ObjectPtr<tova::IIO>::Adopt(tova::memory_io::MakeMemoryIO(**body));
  }

  tova::result_code_t Read(void* buffer, uint32_t size, uint32_t* count) override {
    return m_inner->Read(buffer, size, count);
  }
  tova::result_code_t Write(const void* buffer, uint32_t size, uint32_t* count) override {
    return m_inner->Write(buffer, size, count);
  }
  tova::result_code_t Seek(uint32_t origin, int64_t offset, uint64_t* position) override {
    return m_inner->Seek(origin, offset, position);
  }
  tova::result_code_t GetPosition(uint64_t* position) override {
    return m_inner->GetPosition(position);
  }
  tova::result_code_t GetSize(uint64_t* size) override { return m_inner->GetSize(size); }
  tova::result_code_t SetSize(uint64_t size) override { return m_inner->SetSize(size); }
  tova::result_code_t Flush() override { return m_inner->Flush(); }

 private:
  // Declared first, destroyed last: the inner stream reads the extractor's body.
  std::shared_ptr<web_analysis::WebDataExtractor> m_page;
  tova::ObjectPtr<tova::IIO> m_inner;
};

class P2PSenderAsync final : public IP2PSender, private tova::TracerProvider {
 public:
  P2PSenderAsync(qarn::IP2PSenderAsync* sender, tova::ITracer* tracer)
      : tova::TracerProvider(tracer), m_sender(sender) {}

  void Send(const std::vector<SendItem>& items,
            const std::shared_ptr<web_analysis::WebDataExtractor>& page) override {
    try {
      // One try covers the whole loop: an exception from one item also drops the items after it,
      // whereas the plain returns in SendItemOf let the loop go on. The caller learns of neither,
      // as failures are only traced.
      for (const SendItem& item : items) SendItemOf(item, page);
    } catch (...) {
      tova::ManageException(GetTracer(), "P2P Send:");
    }
  }

 private:
  void SendItemOf(const SendItem& item,
                  const std::shared_ptr<web_analysis::WebDataExtractor>& page) {
    const bool html = item.Has(DataType::Html);
    TraceLine(GetTracer(), kLevelCall) << "P2P Send: verdict: '" << std::string_view(item.verdict)
                                       << "' data types: " << (html ? "1" : "0");
    if (!html) return;
    // Tested before HtmlIo is made, whose constructor would throw for such a page and so end the
    // loop in Send.
    if (!IsHtml(*page)) {
      TraceLine(GetTracer(), kLevelWarning) << "P2P SendHtml: got non-html content";
      return;
    }
    const Digest* digest = web_analysis::GetWebDataItemPtr<Digest>(*page, WebDataItem::HtmlHash);
    if (digest == nullptr) {
      TraceLine(GetTracer(), kLevelError) << "P2P SendHtml: got null sha256";
      return;
    }
    // This pointer and the callback's give up their references on return, so the sender needs its
    // own for work it does later.
    const auto payload =
        tova::ObjectPtr<tova::IIO>::Adopt(tova::MakeObject<HtmlIo>(page)->Primary());
    // Reads "html", the verdict and the digest in hex, parted by spaces. The 32 digest bytes give
    // 64 hex digits, and the same id marks the trace lines here and the callback.
    const std::string messageId =
        "html " + item.verdict + " " + utils::ToHex(digest->data(), digest->size());
    const auto callback = tova::ObjectPtr<qarn::IP2PSenderCallback>::Adopt(
        tova::MakeObject<P2PSenderCallback>(GetTracer(), messageId)->Primary());
    const qarn::ByteRange range{digest->data(), digest->data() + digest->size()};
    const tova::result_code_t result =
        m_sender->Send(0, 2, &range, payload.get(), item.verdict.c_str(), callback.get(), 0);
    // A result that is not negative means only that the transfer was started; its outcome is not
    // known here.
    if (result < 0) {
      TraceLine(GetTracer(), kLevelError) << "P2P Send: '" << std::string_view(messageId)
                                          << "' failed " << ostrel::mardel::Result{result};
    } else {
      TraceLine(GetTracer(), kLevelCall)
          << "P2P Send: '" << std::string_view(messageId) << "' started asynchronously";
    }
  }

  tova::ObjectPtr<qarn::IP2PSenderAsync> m_sender;
};

}  // namespace

// A null sender is settled here with the stub, which is why SendItemOf can call m_sender without
// testing it.
std::shared_ptr<IP2PSender> MakeP2PSenderAsync(qarn::IP2PSenderAsync* sender,
                                               tova::ITracer* tracer) {
  if (sender == nullptr) return MakeP2PSenderStub();
  return std::make_shared<P2PSenderAsync>(sender, tracer);
}

}  // namespace p2p
}  // namespace phishing
