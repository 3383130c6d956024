// Layouts: the model tab and the paper layouts, each with its block.
// Thread-safety: main thread only.
#pragma once

#include "dbplotsettings.h"

#include <string>

class AcDbLayout : public AcDbPlotSettings {
 public:
  ACRX_DECLARE_MEMBERS(AcDbLayout);
  AcDbLayout();
  AcDbObjectId getBlockTableRecordId() const { return m_blockId; }
  Acad::ErrorStatus setBlockTableRecordId(AcDbObjectId blockId);
  Acad::ErrorStatus getLayoutName(const ACHAR*& name) const;
  const ACHAR* layoutName() const { return m_name.c_str(); }
  Acad::ErrorStatus setLayoutName(const ACHAR* name);
  int getTabOrder() const { return m_tabOrder; }
  void setTabOrder(int order);

  Acad::ErrorStatus dwgOutFields(AcDbDwgFiler* filer) const override;
  Acad::ErrorStatus dwgInFields(AcDbDwgFiler* filer) override;

 private:
  AcDbObjectId m_blockId;  // the layout's block (model space for "Model")
  std::wstring m_name;     // the tab's name
  int m_tabOrder = 0;      // the tab's position; 0 for "Model"
};
