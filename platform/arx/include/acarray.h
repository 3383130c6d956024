// AcArray: the host SDK's growable array of values.
//
// Indices are int. The grow length is how many elements the storage grows
// by when it is full; it is kept for callers that set it and does not change
// what the array holds. Thread-safety: a value type; one object is not
// written by two threads at once.
#pragma once

#include <algorithm>
#include <vector>

template <class T>
class AcArray {
 public:
  explicit AcArray(int initPhysicalLength = 0, int initGrowLength = 8)
      : m_growLength(initGrowLength > 0 ? initGrowLength : 1) {
    if (initPhysicalLength > 0) m_items.reserve(static_cast<std::size_t>(initPhysicalLength));
  }

  int length() const { return static_cast<int>(m_items.size()); }
  int logicalLength() const { return length(); }
  int physicalLength() const { return static_cast<int>(m_items.capacity()); }
  bool isEmpty() const { return m_items.empty(); }
  int growLength() const { return m_growLength; }
  AcArray& setGrowLength(int growLength) {
    if (growLength > 0) m_growLength = growLength;
    return *this;
  }

  // Appends and returns the new element's index.
  int append(const T& value) {
    if (m_items.size() == m_items.capacity()) m_items.reserve(m_items.size() + static_cast<std::size_t>(m_growLength));
    m_items.push_back(value);
    return length() - 1;
  }
  AcArray& removeAll() {
    m_items.clear();
    return *this;
  }
  AcArray& removeAt(int index) {
    m_items.erase(m_items.begin() + index);
    return *this;
  }
  AcArray& setLogicalLength(int length) {
    m_items.resize(static_cast<std::size_t>(std::max(length, 0)));
    return *this;
  }

  T& at(int index) { return m_items.at(static_cast<std::size_t>(index)); }
  const T& at(int index) const { return m_items.at(static_cast<std::size_t>(index)); }
  T& operator[](int index) { return m_items[static_cast<std::size_t>(index)]; }
  const T& operator[](int index) const { return m_items[static_cast<std::size_t>(index)]; }
  const T* asArrayPtr() const { return m_items.data(); }

  bool contains(const T& value) const { return std::find(m_items.begin(), m_items.end(), value) != m_items.end(); }
  // The first index of `value`, or -1.
  int find(const T& value) const {
    auto found = std::find(m_items.begin(), m_items.end(), value);
    return found == m_items.end() ? -1 : static_cast<int>(found - m_items.begin());
  }

  // Same length and the same elements in the same order.
  bool operator==(const AcArray& other) const { return m_items == other.m_items; }

 private:
  std::vector<T> m_items;  // the elements, in order
  int m_growLength;        // storage growth step, > 0
};
