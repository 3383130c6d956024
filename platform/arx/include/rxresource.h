// Resource modules.
#pragma once

// Where a command's localized resources come from; the host uses none.
class AcRxResourceInstance {
 public:
  static const AcRxResourceInstance& empty();
  bool isEmpty() const { return m_module == nullptr; }

 private:
  void* m_module = nullptr;  // resource module; always null here
};
