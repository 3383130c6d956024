// The command stack: commands registered by applications, in named groups.
//
// Names compare without regard to case. A lookup searches the groups from the
// most recently created to the oldest. Thread-safety: main thread only.
#pragma once

#include "rxobject.h"
#include "rxresource.h"

#include <memory>
#include <string>
#include <vector>

using AcRxFunctionPtr = void (*)();

constexpr Adesk::Int32 ACRX_CMD_MODAL = 0x00000000;
constexpr Adesk::Int32 ACRX_CMD_TRANSPARENT = 0x00000001;
constexpr Adesk::Int32 ACRX_CMD_USEPICKSET = 0x00000002;
constexpr Adesk::Int32 ACRX_CMD_REDRAW = 0x00000004;
constexpr Adesk::Int32 ACRX_CMD_NOTILEMODE = 0x00000020;
constexpr Adesk::Int32 ACRX_CMD_NOPAPERSPACE = 0x00000040;
constexpr Adesk::Int32 ACRX_CMD_SESSION = 0x00200000;

// A context menu of a command; the host has none.
class AcEdUIContext;

class AcEdCommand : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcEdCommand);
  AcEdCommand(std::wstring group, std::wstring globalName, std::wstring localName, Adesk::Int32 flags,
              AcRxFunctionPtr function, int functionCode);
  const ACHAR* globalName() const { return m_globalName.c_str(); }
  const ACHAR* localName() const { return m_localName.c_str(); }
  const ACHAR* groupName() const { return m_group.c_str(); }
  Adesk::Int32 commandFlags() const { return m_flags; }
  AcRxFunctionPtr functionAddr() const { return m_function; }
  int functionCode() const { return m_functionCode; }

 private:
  std::wstring m_group;         // the group it was registered in
  std::wstring m_globalName;    // global (untranslated) name, upper case
  std::wstring m_localName;     // local name, upper case
  Adesk::Int32 m_flags;         // ACRX_CMD_* flags
  AcRxFunctionPtr m_function;   // what runs
  int m_functionCode;           // the registrant's code, -1 for none
};

class AcEdCommandStack : public AcRxObject {
 public:
  ACRX_DECLARE_MEMBERS(AcEdCommandStack);
  AcEdCommandStack();
  ~AcEdCommandStack() override;
  // eOk; eInvalidInput for a missing name, group or function; eDuplicateKey
  // when the group already has a command of that global or local name.
  Acad::ErrorStatus addCommand(const ACHAR* groupName, const ACHAR* globalName, const ACHAR* localName,
                               Adesk::Int32 commandFlags, AcRxFunctionPtr function,
                               AcEdUIContext* uiContext = nullptr, int functionCode = -1,
                               const AcRxResourceInstance& resources = AcRxResourceInstance::empty(),
                               AcEdCommand** commandOut = nullptr);
  // eOk, or eKeyNotFound when there is no such group or command.
  Acad::ErrorStatus removeCmd(const ACHAR* groupName, const ACHAR* globalName);
  Acad::ErrorStatus removeGroup(const ACHAR* groupName);
  AcEdCommand* lookupGlobalCmd(const ACHAR* globalName) const;
  AcEdCommand* lookupLocalCmd(const ACHAR* localName) const;
  AcEdCommand* lookupCmd(const ACHAR* name, bool globalFlag) const;
  // The group names, oldest first.
  std::vector<std::wstring> groupNames() const;

 private:
  struct Group;
  std::vector<std::unique_ptr<Group>> m_groups;  // groups, oldest first
};
