#pragma once
// Typed shared state of the application: at most one value per type, put in
// once (by set-up) and read from any thread for the rest of the process.
#include <map>
#include <memory>
#include <mutex>
#include <typeindex>

namespace vesmire::platform {

class StateStore {
 public:
  // False, and the store unchanged, when a value of this type is already held.
  template <class T>
  bool manage(T value) {
    std::lock_guard lock(mutex_);
    return values_.try_emplace(std::type_index(typeid(T)), std::make_shared<T>(std::move(value))).second;
  }

  // Null when no value of this type was put in.
  template <class T>
  T* try_get() const {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  // Releases every value, outside the lock; for the end of the process, once
  // nothing reads the store any more.
  void clear() {
    std::map<std::type_index, std::shared_ptr<void>> values;
    {
      std::lock_guard lock(mutex_);
      values.swap(values_);
    }
  }

 private:
  mutable std::mutex mutex_;
  std::map<std::type_index, std::shared_ptr<void>> values_;
};

}  // namespace vesmire::platform
