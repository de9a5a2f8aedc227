// qarn::stat::AntiphishingUserFeedback: the statistics record of one user feedback, laid out as
// the host serializer reads it through its descriptor. The descriptor, the record's helper and
// the vector helper of `redirectUrls` are constant module data, shared read-only by all threads.
#ifndef LINTRA_ENGINE_SOURCE_SENDER_SOURCE_USER_FEEDBACK_RECORD_H_
#define LINTRA_ENGINE_SOURCE_SENDER_SOURCE_USER_FEEDBACK_RECORD_H_

#include <cstddef>
#include <cstdint>

#include "tova/rtl/basic_string.h"
#include "tova/rtl/ser_obj_descriptor_helper.h"
#include "tova/rtl/ser_vector_helper.h"
#include "tova/rtl/vector.h"

namespace qarn {
namespace stat {

struct AntiphishingUserFeedback {
  static constexpr uint64_t kTypeId = 0x6705576c;

  tova::string8_t version;  // always "1.0"
  tova::string8_t url;
  tova::types::vector_t<tova::string8_t> redirectUrls;
};

static_assert(sizeof(AntiphishingUserFeedback) == 128, "host serializer layout");
static_assert(offsetof(AntiphishingUserFeedback, version) == 0 &&
                  offsetof(AntiphishingUserFeedback, url) == 48 &&
                  offsetof(AntiphishingUserFeedback, redirectUrls) == 96,
              "host serializer layout");

// Flag of a field entry whose field is a framework vector of elements of the entry's type.
constexpr uint32_t kSerFieldVectorFlag = 0x2000;

// The descriptor handed to the statistics sender with each record.
extern const tova::SerObjDescriptor* const kAntiphishingUserFeedbackDescriptor;

// The element helper of `redirectUrls`.
extern const tova::SerVectorHelper* const kRedirectUrlsHelper;

}  // namespace stat
}  // namespace qarn

#endif  // LINTRA_ENGINE_SOURCE_SENDER_SOURCE_USER_FEEDBACK_RECORD_H_
