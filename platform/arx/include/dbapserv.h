// The host's services to databases: the working database.
#pragma once

#include "rxobject.h"

class AcDbDatabase;

class AcDbHostApplicationServices : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcDbHostApplicationServices);
  static AcDbHostApplicationServices* getRefPtr();
  // The database that database operations without one apply to; the
  // current document's, or null.
  AcDbDatabase* workingDatabase() const { return m_working; }
  void setWorkingDatabase(AcDbDatabase* database) { m_working = database; }

 private:
  AcDbDatabase* m_working = nullptr;  // not owned
};

AcDbHostApplicationServices* acdbHostApplicationServices();
