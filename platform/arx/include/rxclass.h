// The runtime class tree's maintenance: an application's classes are linked
// into the tree after their rxInit() and removed when it unloads.
#pragma once

#include "rxobject.h"

// Links every class made by rxInit() since the last call to its parent.
// Until then such a class is made but not yet part of the tree.
void acrxBuildClassHierarchy();

// Removes `pClassObj` from the class dictionary and destroys it; derived
// classes go before their bases. The class's desc() is left as it was: the
// template form also sets it back to null.
void deleteAcRxClass(AcRxClass* pClassObj);

template <class RXClass>
void deleteAcRxClass() {
  deleteAcRxClass(RXClass::desc());
  RXClass::gpDesc = nullptr;
}
