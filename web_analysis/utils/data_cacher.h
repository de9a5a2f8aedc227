// DataCacherFixed: a lazy cache of values of any type under a fixed number of keys. Each key's
// value is computed on its first request by the key's calculation functor, which stores its
// results back with SetValue, and is kept until the cache dies; a computation that failed is
// not repeated, unless memory ran out. The web data extractor of a page is one. No locks: one
// thread at a time.
#ifndef WEB_ANALYSIS_UTILS_DATA_CACHER_H_
#define WEB_ANALYSIS_UTILS_DATA_CACHER_H_

#include <boost/any.hpp>
#include <boost/function.hpp>
#include <cstddef>
#include <cstdint>
#include <new>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

namespace web_analysis {
namespace utils {

template <typename Key>
class IDataCacher {
 public:
  virtual ~IDataCacher() = default;

  // Gives each listed key its own copy of the functor, replacing an earlier one.
  virtual void SetCalculationFunctor(const std::vector<Key>& keys,
                                     const boost::function<void()>& functor) = 0;
  // The key's value, computed first when the key has not been computed; null when it holds
  // none. Throws std::runtime_error "The key is too big: <key>" for a key out of range and
  // "There is no calculation functor for key: <key>" for an uncomputed key without functor;
  // a functor's exception passes unchanged, and the key then stays computed without a value
  // (std::bad_alloc excepted: the next request computes it again).
  virtual const boost::any* GetValue(const Key& key) = 0;
  // Stores the value (leaving the argument empty) and marks the key computed; an empty value
  // marks it computed without a value.
  virtual void SetValue(const Key& key, boost::any&& value) = 0;
  // Whether the key is computed and holds a value; never runs a functor.
  virtual bool HasValue(const Key& key) = 0;
};

// The decimal number of a key, as error texts show it.
template <typename Key>
std::string KeyText(const Key& key) {
  return std::to_string(static_cast<uint64_t>(key));
}

template <typename Key>
class DataCacherFixed : public IDataCacher<Key> {
 public:
  explicit DataCacherFixed(size_t size) : m_entries(size) {}
  DataCacherFixed(const DataCacherFixed&) = delete;
  DataCacherFixed& operator=(const DataCacherFixed&) = delete;
  ~DataCacherFixed() override = default;

  void SetCalculationFunctor(const std::vector<Key>& keys,
                             const boost::function<void()>& functor) override {
    for (const Key& key : keys) At(key);  // all keys in range, or none is changed
    for (const Key& key : keys) At(key).functor = functor;
  }

  const boost::any* GetValue(const Key& key) override {
    Entry& entry = At(key);
    if (!entry.computed) {
      if (entry.functor.empty()) {
        throw std::runtime_error("There is no calculation functor for key: " + KeyText(key));
      }
      // Marked first: a functor that asks for its own key gets null, and a failed one is not
      // run again, unless memory ran out, which says nothing of the page. The copy lets a
      // functor replace its own entry's functor while it runs.
      const boost::function<void()> functor = entry.functor;
      entry.computed = true;
      try {
        functor();
      } catch (const std::bad_alloc&) {
        ForgetFailure(key);
        throw;
      }
    }
    return entry.value.empty() ? nullptr : &entry.value;
  }

  void SetValue(const Key& key, boost::any&& value) override {
    Entry& entry = At(key);
    entry.value = std::move(value);
    value = boost::any();
    entry.computed = true;
  }

  bool HasValue(const Key& key) override {
    const Entry& entry = At(key);
    return entry.computed && !entry.value.empty();
  }

  // SetValue unless the key already holds a value, which is then kept and the argument dropped.
  // For functors that store several keys: run again after a failure, they must not free values
  // that readers still point into.
  void StoreIfEmpty(const Key& key, boost::any&& value) {
    if (HasValue(key)) {
      value = boost::any();
      return;
    }
    SetValue(key, std::move(value));
  }

  // Whether the key's functor has run or a value was set, with or without a value now.
  bool IsComputed(const Key& key) { return At(key).computed; }
  // Clears the computed mark of a key that holds no value, so that its next reader runs the
  // functor again: for a functor that tried another key early and met its failure.
  void ForgetFailure(const Key& key) {
    Entry& entry = At(key);
    if (entry.value.empty()) entry.computed = false;
  }

 private:
  struct Entry {
    boost::any value;
    bool computed = false;
    boost::function<void()> functor;
  };

  Entry& At(const Key& key) {
    const auto index = static_cast<uint64_t>(key);
    if (index >= m_entries.size()) {
      throw std::runtime_error("The key is too big: " + KeyText(key));
    }
    return m_entries[index];
  }

  std::vector<Entry> m_entries;  // never resized
};

}  // namespace utils
}  // namespace web_analysis

#endif  // WEB_ANALYSIS_UTILS_DATA_CACHER_H_
