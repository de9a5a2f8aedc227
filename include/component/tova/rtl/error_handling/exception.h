// Roots of the framework's exception tree: tova::exception (source location and the shared,
// reference-counted context holding message, what() text and properties), tova::Exception
// (adds a UTF-16 description) and tova::ExceptionBase, through which a concrete class names its
// parent. Every check in the module throws a class of this tree; only the host boundary turns
// it into a result code (manage_exception.h).
//
// An exception is built and filled by one thread. Copies share one context (the count is the
// only value changed atomically), so copies may be released on different threads.
// Construction fails only with std::bad_alloc, and then nothing is left allocated.
#ifndef TOVA_RTL_ERROR_HANDLING_EXCEPTION_H_
#define TOVA_RTL_ERROR_HANDLING_EXCEPTION_H_

#include <cstdint>
#include <exception>
#include <type_traits>
#include <utility>

#include "host_api/tova/types.h"
#include "tova/rtl/basic_string.h"
#include "tova/rtl/basic_string_view.h"
#include "tova/rtl/error_handling/exception_context.h"
#include "tova/rtl/error_handling/properties.h"
#include "tova/rtl/error_handling/property_info.h"
#include "tova/rtl/small_string.h"

namespace tova {

// Where an exception was thrown. `file` is a constant text (a literal at every throw site)
// that the exception keeps by pointer and never copies or frees; it may be null.
struct source_location {
  const char* file = nullptr;
  int32_t line = 0;
};

class exception : public std::exception {
 public:
  // Creates the context and stores `message` as its message (up to 23 characters in place,
  // longer ones in one malloc block). The unsigned argument is not used; callers pass 3.
  exception(source_location location, basic_string_view message, unsigned int unused = 3);

  // As above, then sets each property in argument order (property_info.h). Any failure
  // destroys what was built and propagates.
  template <typename... Keys, typename... Traits>
  exception(source_location location, basic_string_view message,
            property_info<Keys, Traits>&&... properties)
      : exception(location, message, 3u) {
    (SetPropertyInfo(std::move(properties)), ...);
  }

  // Shares the source's context (one more reference); a source without one gives a copy
  // without one.
  exception(const exception& other) noexcept = default;
  // Takes over location and context; the source is left without a context.
  exception(exception&& other) noexcept = default;
  exception& operator=(const exception&) = delete;
  exception& operator=(exception&&) = delete;
  // Releases the context; the last holder frees it.
  ~exception() override = default;

  // The full text (source location, message, properties, call stack), built on the first call
  // and kept in the context. Never creates a context: without one, "Unknown exception".
  const char* what() const noexcept override;
  // Builds the full text into a new string. Requires a context. May throw std::bad_alloc.
  detail::SmallString format_what() const;

  // The context, created empty (count 1) on first use. std::bad_alloc leaves the exception as
  // it was.
  detail::exception_context& context();
  // The context when there is one, else null. Never allocates.
  const detail::exception_context* existing_context() const noexcept { return m_context.get(); }

  const char* file() const noexcept { return m_file; }
  int32_t line() const noexcept { return m_line; }
  source_location location() const noexcept { return source_location{m_file, m_line}; }

 protected:
  // Location only; no context until context() is called.
  explicit exception(source_location location) noexcept
      : m_file(location.file), m_line(location.line) {}

 private:
  template <typename Key, typename Traits>
  void SetPropertyInfo(property_info<Key, Traits>&& property) {
    using Stored = typename Traits::stored_type;
    detail::PropertyList& list = context().properties;
    if constexpr (std::is_same<Stored, string8_t>::value) {
      detail::SetStringProperty(list, Key::view(), property.value, Traits::type_hash);
    } else if constexpr (std::is_same<Stored, int32_t>::value) {
      detail::SetInt32Property(list, Key::view(), property.value, Traits::type_hash);
    } else {
      static_assert(std::is_same<Stored, uint32_t>::value, "unsupported property type");
      const uint32_t value = property.value;
      detail::SetProperty(list, Key::view(), value, Traits::type_hash);
    }
  }

  const char* m_file;
  int32_t m_line;
  detail::ContextReference m_context;
};

// A framework exception with a UTF-16 description (held with its own allocator reference).
class Exception : public exception {
 public:
  // Shares the context; the description is copied through its allocator (one more reference).
  // A failed copy releases what was taken and propagates.
  Exception(const Exception& other) = default;
  Exception(Exception&& other) noexcept = default;
  // Destroys the description (its buffer back through its allocator), then the context.
  ~Exception() override = default;

  // A new string with a copy of the description, on the description's allocator.
  virtual string16_t GetDescription() const;

  const string16_t& description() const noexcept { return m_description; }

 protected:
  // Empty description without allocator; no context.
  explicit Exception(source_location location) noexcept : exception(location) {}
  // Takes over `description`: its heap block, or a copy of its in-place text. The caller's
  // string is left empty, in place, still holding its allocator; the description takes its own
  // reference on that allocator. No context.
  Exception(source_location location, string16_t&& description) noexcept
      : exception(location), m_description(std::move(description)) {}

 private:
  string16_t m_description;
};

// The one template through which a concrete class names its parent: derives from `Parent`,
// adds no data and overrides nothing.
template <typename Concrete, typename Parent>
class ExceptionBase : public Parent {
 public:
  using Parent::Parent;
};

}  // namespace tova

#endif  // TOVA_RTL_ERROR_HANDLING_EXCEPTION_H_
