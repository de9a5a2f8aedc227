// Base of classes that must not be copied or moved (objects handed to the host, holders of
// references). No state; usable from any thread.
#ifndef TOVA_OBJECT_NONCOPYABLE_H_
#define TOVA_OBJECT_NONCOPYABLE_H_

namespace tova {

class NonCopyable {
 protected:
  NonCopyable() = default;
  ~NonCopyable() = default;

 public:
  NonCopyable(const NonCopyable&) = delete;
  NonCopyable& operator=(const NonCopyable&) = delete;
};

}  // namespace tova

#endif  // TOVA_OBJECT_NONCOPYABLE_H_
