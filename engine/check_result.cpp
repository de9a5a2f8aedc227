/*
 * Names verdicts and sorts them into detections: CLEAN, UNKNOWN and UNSUPPORTED are none, and
 * PHISHING is the one detection that is not silent.
 */
#include "engine/check_result.h"

namespace phishing {

const char* VerdictToString(Verdict verdict) {
  switch (verdict) {
    case CLEAN:
      return "CLEAN";
    case PHISHING:
      return "PHISHING";
    case SILENT:
      return "SILENT";
    case UNSUPPORTED:
      return "UNSUPPORTED";
    case SUSPICIOUS:
      return "SUSPICIOUS";
    case WHITELISTED:
      return "WHITELISTED";
    // Breaks out to share the final return with values outside the enum.
    case UNKNOWN:
      break;
  }
  return "UNKNOWN";
}

bool IsPhishingDetected(Verdict verdict) {
  return verdict == PHISHING || verdict == SILENT || verdict == SUSPICIOUS ||
         verdict == WHITELISTED;
}

bool IsSilentDetection(Verdict verdict) {
  return verdict == SILENT || verdict == SUSPICIOUS || verdict == WHITELISTED;
}

}  // namespace phishing
