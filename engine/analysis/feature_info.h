// phishing::IFeatureInfo: one feature record of a page (a feature name and the provider items it
// found), with optional per-item keys made of a short digest of each value. Records are immutable
// once made and may be shared between threads; clones share the item and key lists.
#ifndef ENGINE_ANALYSIS_FEATURE_INFO_H_
#define ENGINE_ANALYSIS_FEATURE_INFO_H_

#include <list>
#include <memory>
#include <string>
#include <vector>

#include "engine/data_providers/data_provider.h"

namespace phishing {

class IFeatureInfo {
 public:
  virtual ~IFeatureInfo() = default;

  virtual const std::string& GetName() const = 0;
  // The reported names: the name alone without keys, else name + "." + key for each item.
  virtual std::vector<std::string> GetKeys() const = 0;
  virtual const std::list<IDataProvider::Item>& GetItems() const = 0;
  // A new record named `name` sharing this record's items and keys.
  virtual std::shared_ptr<IFeatureInfo> CloneWithName(const std::string& name) const = 0;
};

// Moves `items` into a new record (left empty). With computeKeys and at least one item, every
// item gets its key (MakeItemKeys).
std::shared_ptr<IFeatureInfo> MakeFeatureInfo(const std::string& name,
                                              std::list<IDataProvider::Item>&& items,
                                              bool computeKeys);

// Appends one key per item, in order: the first 8 lower-case hex digits of the SHA-256 digest
// of the item's value.
void MakeItemKeys(std::list<IDataProvider::Item>::const_iterator begin,
                  std::list<IDataProvider::Item>::const_iterator end,
                  std::vector<std::string>& keys);

}  // namespace phishing

#endif  // ENGINE_ANALYSIS_FEATURE_INFO_H_
