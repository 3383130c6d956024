// The plot engine: page information.
#pragma once

class AcPlPlotPageInfo {
 public:
  AcPlPlotPageInfo() = default;
  explicit AcPlPlotPageInfo(int entityCount) : m_entityCount(entityCount) {}
  int entityCount() const { return m_entityCount; }

 private:
  int m_entityCount = 0;  // entities on the page
};
