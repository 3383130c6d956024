/*
 * Keeps the commands that applications register, in named groups, and finds them again by global
 * or local name. Names are compared in upper case: commands store theirs already converted, while
 * a group keeps its name as registered and is converted at each comparison. A group comes into
 * being with its first command and goes with its last, so no empty group stays listed. Groups own
 * their commands, so a pointer handed out by adding or lookup is good until that command or its
 * group is removed.
 */
#include "accmd.h"

#include "host_services.h"

#include <algorithm>

ACRX_NO_CONS_DEFINE_MEMBERS(AcEdCommand, AcRxObject)

AcEdCommand::AcEdCommand(std::wstring group, std::wstring globalName, std::wstring localName, Adesk::Int32 flags,
                         AcRxFunctionPtr function, int functionCode)
    : m_group(std::move(group)),
      m_globalName(std::move(globalName)),
      m_localName(std::move(localName)),
      m_flags(flags),
      m_function(function),
      m_functionCode(functionCode) {}

const AcRxResourceInstance& AcRxResourceInstance::empty() {
  static const AcRxResourceInstance none;
  return none;
}

struct AcEdCommandStack::Group {
  std::wstring name;                                  // the group's name as registered
  std::vector<std::unique_ptr<AcEdCommand>> commands; // its commands, in the order added
};

ACRX_NO_CONS_DEFINE_MEMBERS(AcEdCommandStack, AcRxObject)

AcEdCommandStack::AcEdCommandStack() = default;
// Defined here, where Group is complete, because the owning pointers must be able to delete it.
AcEdCommandStack::~AcEdCommandStack() = default;

// Names must be unique within a group: a clash of either the global or the local name is refused,
// while another group may hold the same names.
Acad::ErrorStatus AcEdCommandStack::addCommand(const ACHAR* groupName, const ACHAR* globalName,
                                               const ACHAR* localName, Adesk::Int32 commandFlags,
                                               AcRxFunctionPtr function, AcEdUIContext*, int functionCode,
                                               const AcRxResourceInstance&, AcEdCommand** commandOut) {
  // Cleared first, so that a refused call leaves no stale pointer with the caller.
  if (commandOut != nullptr) *commandOut = nullptr;
  if (groupName == nullptr || *groupName == L'\0' || globalName == nullptr || *globalName == L'\0' ||
      function == nullptr)
    return Acad::eInvalidInput;
  std::wstring global = arx_host::upper(globalName);
  // Without a local name the global one serves for both, so "line" with an empty local name is
  // found as LINE either way.
  std::wstring local = arx_host::upper(localName != nullptr && *localName != L'\0' ? localName : globalName);
  std::wstring groupKey = arx_host::upper(groupName);
  auto found = std::find_if(m_groups.begin(), m_groups.end(),
                            [&](const auto& group) { return arx_host::upper(group->name) == groupKey; });
  Group* group = nullptr;
  if (found != m_groups.end()) {
    group = found->get();
    for (const auto& command : group->commands)
      if (command->globalName() == global || command->localName() == local) return Acad::eDuplicateKey;
  } else {
    m_groups.push_back(std::make_unique<Group>());
    group = m_groups.back().get();
    group->name = groupName;
  }
  group->commands.push_back(
      std::make_unique<AcEdCommand>(group->name, global, local, commandFlags, function, functionCode));
  if (commandOut != nullptr) *commandOut = group->commands.back().get();
  return Acad::eOk;
}

Acad::ErrorStatus AcEdCommandStack::removeCmd(const ACHAR* groupName, const ACHAR* globalName) {
  if (groupName == nullptr || globalName == nullptr) return Acad::eInvalidInput;
  std::wstring groupKey = arx_host::upper(groupName);
  std::wstring global = arx_host::upper(globalName);
  for (auto group = m_groups.begin(); group != m_groups.end(); ++group) {
    if (arx_host::upper((*group)->name) != groupKey) continue;
    auto& commands = (*group)->commands;
    auto command = std::find_if(commands.begin(), commands.end(),
                                [&](const auto& c) { return c->globalName() == global; });
    if (command == commands.end()) return Acad::eKeyNotFound;
    commands.erase(command);
    // Erasing invalidates the loop's iterator, which does no harm because the function returns at
    // once.
    if (commands.empty()) m_groups.erase(group);
    return Acad::eOk;
  }
  return Acad::eKeyNotFound;
}

Acad::ErrorStatus AcEdCommandStack::removeGroup(const ACHAR* groupName) {
  if (groupName == nullptr) return Acad::eInvalidInput;
  std::wstring groupKey = arx_host::upper(groupName);
  auto found = std::find_if(m_groups.begin(), m_groups.end(),
                            [&](const auto& group) { return arx_host::upper(group->name) == groupKey; });
  if (found == m_groups.end()) return Acad::eKeyNotFound;
  m_groups.erase(found);
  return Acad::eOk;
}

// The newest group is searched first, so of two groups both holding LINE the one registered later
// wins. A group that was removed and registered again counts as new.
AcEdCommand* AcEdCommandStack::lookupCmd(const ACHAR* name, bool globalFlag) const {
  if (name == nullptr) return nullptr;
  std::wstring key = arx_host::upper(name);
  for (auto group = m_groups.rbegin(); group != m_groups.rend(); ++group)
    for (const auto& command : (*group)->commands)
      if ((globalFlag ? command->globalName() : command->localName()) == key) return command.get();
  return nullptr;
}

AcEdCommand* AcEdCommandStack::lookupGlobalCmd(const ACHAR* globalName) const { return lookupCmd(globalName, true); }
AcEdCommand* AcEdCommandStack::lookupLocalCmd(const ACHAR* localName) const { return lookupCmd(localName, false); }

std::vector<std::wstring> AcEdCommandStack::groupNames() const {
  std::vector<std::wstring> names;
  for (const auto& group : m_groups) names.push_back(group->name);
  return names;
}
