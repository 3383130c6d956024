/*
 * Keeps the ordered list of codecs that image loading consults and hands it out as the host's
 * services object. Built-in codecs are owned here, enabled from the start and cannot be
 * unregistered. Plug-in codecs are only pointed to, start disabled and take part once
 * enableRegisteredCodecs(true) is called after their registration.
 */
#include "codec_registry.h"

#include "bmp_codec.h"
#include "png_codec.h"

#include <algorithm>
#include <cctype>

namespace atil_detail {

namespace {

// The cast to unsigned char is required: std::tolower has undefined behaviour for negative values
// other than EOF.
bool sameNameIgnoringCase(const std::string& a, const std::string& b) {
  return std::equal(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return std::tolower(static_cast<unsigned char>(x)) == std::tolower(static_cast<unsigned char>(y));
  });
}

}  // namespace

CodecRegistry& CodecRegistry::instance() {
  // Never destroyed: plug-ins may still unregister during process exit.
  static CodecRegistry* registry = new CodecRegistry();
  return *registry;
}

CodecRegistry::CodecRegistry() {
  addBuiltIn(std::make_unique<BmpFormatCodec>());
  addBuiltIn(std::make_unique<PngFormatCodec>());
}

// Takes no lock, because it runs only from the constructor, before instance() has returned the
// registry to anyone.
void CodecRegistry::addBuiltIn(std::unique_ptr<Atil::ImageFormatCodec> codec) {
  Atil::StringBuffer name;
  codec->formatName(name);
  // The raw pointer is taken before ownership moves to m_builtIns. It stays valid, since moving a
  // unique_ptr does not move the codec.
  m_entries.push_back({codec.get(), name.toUtf8(), true, true});
  m_builtIns.push_back(std::move(codec));
}

// Returns the first reason found, and writes formatName only when the codec passes.
atil_test::Refusal CodecRegistry::vetCodec(const Atil::ImageFormatCodec& codec, std::string& formatName) {
  if (!codec.supportsInterfaceVersion(Atil::kHostInterfaceVersion)) return atil_test::Refusal::kUnsupportedVersion;
  std::int32_t canRead = 0, canWrite = 0, canAppend = 0, canUpdate = 0, readsRows = 0;
  codec.accessModes(canRead, canWrite, canAppend, canUpdate, readsRows);
  if (canRead != 1 || readsRows != 1) return atil_test::Refusal::kCannotReadRows;
  Atil::StringBuffer name;
  codec.formatName(name);
  if (!name.hasText() || name.text().empty()) return atil_test::Refusal::kNoFormatName;
  formatName = name.toUtf8();
  return atil_test::Refusal::kNone;
}

bool CodecRegistry::registerFormatCodec(Atil::ImageFormatCodec& codec) {
  std::string formatName;
  // Asked before taking the lock: a codec may call back into the services.
  atil_test::Refusal refusal = vetCodec(codec, formatName);
  std::lock_guard lock(m_mutex);
  // A forced refusal replaces the result of vetting and is used up by this one attempt, even if
  // the codec would have been refused anyway.
  if (m_refuseNext) {
    m_refuseNext = false;
    refusal = atil_test::Refusal::kForced;
  }
  // Skipped in effect once a refusal is set. The pointer is compared before the name, so
  // registering a codec twice gives kAlreadyRegistered rather than a clash with its own name.
  for (const Entry& entry : m_entries) {
    if (refusal != atil_test::Refusal::kNone) break;
    if (entry.codec == &codec) refusal = atil_test::Refusal::kAlreadyRegistered;
    else if (sameNameIgnoringCase(entry.formatName, formatName)) refusal = atil_test::Refusal::kDuplicateFormatName;
  }
  m_lastRefusal = refusal;
  if (refusal != atil_test::Refusal::kNone) return false;
  m_entries.push_back({&codec, std::move(formatName), false, false});
  return true;
}

bool CodecRegistry::unregisterFormatCodec(Atil::ImageFormatCodec& codec) {
  std::lock_guard lock(m_mutex);
  // A built-in never matches, so asking to remove one returns false.
  auto found = std::find_if(m_entries.begin(), m_entries.end(),
                            [&](const Entry& entry) { return entry.codec == &codec && !entry.builtIn; });
  if (found == m_entries.end()) return false;
  m_entries.erase(found);
  return true;
}

void CodecRegistry::enableRegisteredCodecs(bool enable) {
  std::lock_guard lock(m_mutex);
  for (Entry& entry : m_entries)
    if (!entry.builtIn) entry.enabled = enable;
}

// Returns a copy, so the caller can call the codecs without holding the lock. It does not keep a
// plug-in's codec alive: one must not be destroyed while a load still uses the list.
std::vector<Atil::ImageFormatCodec*> CodecRegistry::codecsInUse() const {
  std::lock_guard lock(m_mutex);
  std::vector<Atil::ImageFormatCodec*> codecs;
  for (const Entry& entry : m_entries)
    if (entry.enabled) codecs.push_back(entry.codec);
  return codecs;
}

void CodecRegistry::refuseNextRegistration() {
  std::lock_guard lock(m_mutex);
  m_refuseNext = true;
}

std::vector<atil_test::RegisteredCodec> CodecRegistry::entries() const {
  std::lock_guard lock(m_mutex);
  std::vector<atil_test::RegisteredCodec> list;
  for (const Entry& entry : m_entries) list.push_back({entry.formatName, entry.builtIn, entry.enabled});
  return list;
}

// Matches the exact spelling, unlike the duplicate check at registration, which ignores case.
Atil::ImageFormatCodec* CodecRegistry::builtIn(std::string_view formatName) const {
  std::lock_guard lock(m_mutex);
  for (const Entry& entry : m_entries)
    if (entry.builtIn && entry.formatName == formatName) return entry.codec;
  return nullptr;
}

atil_test::Refusal CodecRegistry::lastRefusal() const {
  std::lock_guard lock(m_mutex);
  return m_lastRefusal;
}

// Built-in entries need no repair here, since no member disables or removes them.
void CodecRegistry::reset() {
  std::lock_guard lock(m_mutex);
  std::erase_if(m_entries, [](const Entry& entry) { return !entry.builtIn; });
  m_refuseNext = false;
  m_lastRefusal = atil_test::Refusal::kNone;
  m_available = true;
}

}  // namespace atil_detail

// Returns null while the registry is marked unavailable, so callers must check the result.
AdHostImageAppServices* getAdHostImageAppServices() {
  atil_detail::CodecRegistry& registry = atil_detail::CodecRegistry::instance();
  return registry.available() ? &registry : nullptr;
}
