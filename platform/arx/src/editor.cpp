/*
 * Supplies empty defaults for the editor's notifications and keeps the list of reactors that
 * receive them. A reactor class overrides just the events it needs. The list holds plain pointers
 * and does not own them, so a reactor must be removed before it is destroyed.
 */
#include "aced.h"

#include <algorithm>

ACRX_NO_CONS_DEFINE_MEMBERS(AcEditorReactor, AcRxObject)
void AcEditorReactor::commandWillStart(const ACHAR*) {}
void AcEditorReactor::commandEnded(const ACHAR*) {}
void AcEditorReactor::commandCancelled(const ACHAR*) {}
void AcEditorReactor::commandFailed(const ACHAR*) {}
void AcEditorReactor::viewChanged() {}
void AcEditorReactor::beginSave(AcDbDatabase*, const ACHAR*) {}
void AcEditorReactor::saveComplete(AcDbDatabase*, const ACHAR*) {}
void AcEditorReactor::abortSave(AcDbDatabase*) {}

ACRX_NO_CONS_DEFINE_MEMBERS(AcEditor, AcRxObject)

void AcEditor::addReactor(AcEditorReactor* reactor) {
  // A reactor is listed once however often it is added, so each event reaches it once and one
  // removal is enough.
  if (reactor != nullptr && std::find(m_reactors.begin(), m_reactors.end(), reactor) == m_reactors.end())
    m_reactors.push_back(reactor);
}

void AcEditor::removeReactor(AcEditorReactor* reactor) {
  m_reactors.erase(std::remove(m_reactors.begin(), m_reactors.end(), reactor), m_reactors.end());
}
