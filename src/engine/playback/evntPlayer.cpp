// The player's life cycle and stepping: starting (the canvas creation is the first
// event), one step at a time, the reading and dispatch of packets, counting events
// so that a stopped playback keeps exactly what was played, and stopping.
#include "playback/evntPlayer.h"

#include <algorithm>
#include <chrono>
#include <cstring>
#include <new>

#include "brush/Stroke.h"
#include "brush/Stroke6.h"
#include "document/Paper.h"
#include "events/evntFile.h"
#include "files/FileText.h"
#include "platform/CodePage.h"
#include "pixels/PixelMemory.h"
#include "pixels/blocks.h"
#include "pixels/channel.h"
#include "pixels/vclUtil.h"
#include "platform/Notice.h"
#include "platform/Texts.h"

namespace zv {

namespace {

const char* const kStartTexts[] = {
    "Playing the event file",
    "The playback could not start because of an error",
    "The playback could not start because of a file error",
    "The playback could not start because a packet check failed",
    "The playback could not start because of the file's version",
    "The playback could not start because the recording is locked",
    "The playback could not start because of an error",
    "The playback could not start because the file could not be read",
    "The playback could not start because the recording is beyond the data limit",
};
const char* const kBadPacketText = "A packet of the event record is not correct";

uint32_t nowMs() {
  using namespace std::chrono;
  return uint32_t(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

}  // namespace

const char* GetEventLoadErrorText(int code) {
  constexpr int n = int(sizeof kStartTexts / sizeof kStartTexts[0]);
  return shownText(code >= 0 && code < n ? kStartTexts[code] : kStartTexts[1]);
}

// ---- life cycle ------------------------------------------------------------------------------

CEventPlayer::CEventPlayer(TPaper* paper, uint32_t mlen, uint32_t usz) : CEventMngr(paper, mlen, usz) {}

CEventPlayer::~CEventPlayer() {
  // The paper owns the player and outlives it.
  if (m_strokeContext && paper()) paper()->putState().releaseWindow(m_strokeContext.get());
  freePlayObjects();
}

void CEventPlayer::syncPlayTones() {
  BuildPlayToneList(*m_playTones, currentPlayTone());
}

TPaper* CEventPlayer::paper() const {
  return static_cast<TPaper*>(ownerPaper);
}

CLayerData* CEventPlayer::layerAt(int32_t idx) const {
  TPaper* p = paper();
  return idx >= 0 && idx < p->getLayerCount() ? p->getLayerData(idx) : nullptr;
}

void CEventPlayer::freePlayObjects() {
  // The document's sixth-generation manager may still point at the nib images.
  if (nibRipmap && paper())
    if (TStrokeManager* m = paper()->getStrokeMngr6()) m->SetBrushNibRipmap(nullptr);
  nibRipmap.reset();
  nibRipmapImages.clear();
  playPenShapeList.clear();
  playPenShapeImg = -1;
  // Nor may the older generations' renderers keep the player's nibs.
  if ((playOlderNib[0] || playOlderNib[1]) && paper()) paper()->setOlderPenShapeObj(nullptr);
  playOlderNib[0].reset();
  playOlderNib[1].reset();
  playToneList.clear();
  curTone = -1;
  syncPlayTones();
  playStroke.reset();
  playTC0.reset();
  playTC1.reset();
  playColorRange.clear();
  hasColorRange = false;
  textListStat.clear();
  m_textItems.clear();
  m_textNewLayer = m_textIdx = -1;
  layerListStat.clear();
  layerTextStat.clear();
  if (curGradGroup && paper()) paper()->setGradColorGroups(paper()->userGradColorGroup(), nullptr);
  curGradGroup.reset();
}

void CEventPlayer::setupPlayPos(uint32_t length, uint32_t count) {
  CEventMngr::setupPlayPos(length, count);
  curLength = topEventPos;
  playTopPos = playEventTop = playEventCnt = 0;
}

uint8_t CEventPlayer::getPlayFileVersion(std::string& ext) const {
  ext = EventFileKindOfVersion(fileVersion);
  return fileVersion;
}

bool CEventPlayer::isStrokeChanged() const {
  return playStroke && playStroke->Changed();
}

bool CEventPlayer::setStrokeChanged(bool v) {
  if (!playStroke) return false;
  const bool old = playStroke->Changed();
  playStroke->SetChanged(v);
  return old;
}

int32_t CEventPlayer::appVersion() const {
  if (!evEnbStat.has(enbAppStat)) return 200;
  return int32_t(appStat.verMajor) * 100 + int32_t(appStat.verMinor);
}

eEvStartStat CEventPlayer::startPlaying() {
  m_fault = TPlayFault::none;
  m_faultText.clear();
  if (!paper()) return ersErrOther;
  try {
    freePlayObjects();
    playStroke = std::make_unique<TStroke>();
    playStroke->BindDocument(paper());
  } catch (const std::bad_alloc&) {
    return ersErrOther;
  }
  mapPenShapeObj.clear();
  mapToneObj.clear();
  // Strokes read the document and the recording's tones through this while it plays; a
  // window showing the playback binds itself over it.
  if (m_strokeContext) paper()->putState().popWindow(m_strokeContext.get());
  else m_strokeContext = std::make_unique<TPlayerStrokeContext>(paper());
  paper()->putState().pushWindow(m_strokeContext.get());
  // The brush starts as a new tool window's: the records change what the recording
  // changed, and a setting no record carries (the pressure gamma) keeps its default.
  if (TStrokeManager* m = paper()->getStrokeMngr6()) {
    TBrushParam b;
    b.Init();
    m->SetBrushParam(&b);
  }

  bool locked = true;  // asks (the query form of the lock switch)
  if (!setEventProtect(false, locked)) {
    if (!m_batch) notice().showWarning(shownText(kBadPacketText));
    return ersErrQuery;
  }
  if (m_render && locked) return ersErrProtected;
  fileProtected = locked;
  curStatus = esPlaying;
  evEnbStat.remove(enbPlaying);

  playUpdt.clear();
  const uint8_t r = playEventStep();
  if (r != epsContinue || playEventHdr.group != kGroupDocument ||
      (playEventHdr.code != kDocCreate && playEventHdr.code != kDocCreateEx))
    return ersErrOther;
  if (!countPlayedEvent()) return ersErrOther;
  evEnbStat.add(enbPlaying);
  return ersOK;
}

// ---- one step --------------------------------------------------------------------------------

uint8_t CEventPlayer::playEventSingle() {
  // A block the document could not be given leaves a hole in what the step drew while the
  // command itself goes through (a stroke's dabs, a fill): the step has then failed for
  // want of memory, however it returned, or the playback would go on from a picture the
  // recording never showed.
  const uint64_t shortfalls = memoryShortfalls(), flat = pixmem::flatShortfalls();
  const uint8_t r = playOneEvent();
  if (r == epsError && m_fault == TPlayFault::commandFailed &&
      (memoryShortfalls() != shortfalls || pixmem::flatShortfalls() != flat)) {
    // The document refused the command: say why when it was memory it could not get.
    m_faultText += ": out of memory";
    return r;
  }
  if (r == epsError || r == epsWait || memoryShortfalls() == shortfalls) return r;
  TRec at;
  at.head = playEventHdr;
  fail(TPlayFault::commandFailed, at, "out of memory");
  return epsError;
}

uint8_t CEventPlayer::playOneEvent() {
  if (isPlayPaused()) return epsWait;
  m_fault = TPlayFault::none;
  m_faultText.clear();
  if (!isPlaying()) return fail(TPlayFault::unknownCode, TRec{}, "not playing"), epsError;
  if (evEnbStat.has(enbPlayStroke)) return playStrokeStep();
  if (evEnbStat.has(enbPlayShape)) {
    prepareShapeStroke();
    evEnbStat.remove(enbPlayShape);
  }
  evEnbStat.remove(enbStroking);
  evEnbStat.remove(enbPlayStroke);
  playUpdt.clear();

  uint8_t result;
  // An unpaced stroke plays whole in this step: shown once, at its end.
  TShowRun run(*this);
  for (;;) {
    result = playEventStep();
    if (result != epsContinue || !evEnbStat.has(enbPlayStroke)) break;
    const uint8_t g = playEventHdr.group;
    if (isStrokeBeginGroup(g)) continue;
    if (g == kGroupPoints || g == kGroupLastPoints) {
      if (evEnbStat.has(enbPlayStrokeWait)) break;
      continue;
    }
    result = epsError;
    break;
  }
  run.finish();
  if (result == epsError) return epsError;
  if (!evEnbStat.has(enbPlayStroke) && !countPlayedEvent()) return epsError;
  if (result == epsEnd) curStatus = esEnd;
  return result;
}

uint8_t CEventPlayer::playEventStep() {
  if (!playPacketRun()) return epsError;
  if (evEnbStat.has(enbPlayEnding)) {
    evEnbStat.remove(enbPlayEnding);
    return epsEnd;
  }
  return epsContinue;
}

bool CEventPlayer::playPacketRun() {
  if (!isActive() || !isPlaying()) return false;
  for (;;) {
    if (!playPacket()) return false;
    if (playEventHdr.group != kGroupStatus && playEventHdr.group != kGroupInfo) return true;
  }
}

bool CEventPlayer::playPacket() {
  uint8_t h[2];
  if (playTopPos >= curLength || readData(playTopPos, h, 2) != 2)
    return fail(TPlayFault::shortPacket, TRec{}, "recording ends inside an event");
  const SEventHdr head{h[0], h[1]};
  const bool pointGroup = head.group == kGroupPoints || head.group == kGroupLastPoints;
  // Only a stroke's own packets and the pen's state play inside a held run: a command
  // may read the picture.
  if (m_holdShow && !pointGroup && !isStrokeBeginGroup(head.group) && head.group != kGroupStatus &&
      head.group != kGroupInfo)
    endShowRun();
  if (evEnbStat.has(enbPlayStroke) && head.group != kGroupStatus && head.group != kGroupInfo && !pointGroup) {
    endStroke();
    if (!countPlayedEvent()) return false;
  } else if (!evEnbStat.has(enbPlayStroke) && pointGroup) {
    beginImplicitStroke();
  }
  playTopPos += 2;
  playLastTime = nowMs();
  TRec r;
  r.head = head;
  if (!readRecord(head, r)) return false;
  playEventHdr = head;
  return dispatch(r);
}

bool CEventPlayer::readRecord(SEventHdr h, TRec& r) {
  int64_t n;
  if ((h.group == kGroupStatus && h.code == kStBrush6Unused168) ||
      (isStrokeBeginGroup(h.group) && h.code == kStrokeBeginActiveCode))
    n = 0;  // heads without a record
  else
    n = getPacketLength(h, playTopPos);
  if (n < 0) {
    SPacketRule rule;
    return getPacketRule(h.group, h.code, rule) ? shortRead(r) : unknown(r);
  }
  if (uint64_t(playTopPos) + uint64_t(n) > curLength) return shortRead(r);
  // Bounded by the recorded data, which is already in memory.
  try {
    r.b.resize(size_t(n));
  } catch (const std::bad_alloc&) {
    return bad(r, "out of memory");
  }
  if (n && readData(playTopPos, r.b.data(), uint32_t(n)) != uint32_t(n)) return shortRead(r);
  playTopPos += uint32_t(n);
  return true;
}

bool CEventPlayer::playUnit(const SCommandUnit& u, const SPacketView& r) {
  m_unitRec = &r;
  SPlayOutcome o;
  try {
    o = u.play(*paper(), r, u.form);
  } catch (...) {
    m_unitRec = nullptr;
    throw;
  }
  m_unitRec = nullptr;
  if (o.updates & kUnitRefresh) playUpdt.add(updtRefresh);
  if (o.updates & kUnitPreview) playUpdt.add(updtPreview);
  if (o.updates & kUnitCaption) playUpdt.add(updtCaption);
  if (o.updates & kUnitLayerWin) playUpdt.add(updtLayerWin);
  if (o.updates & kUnitAnts) playUpdt.add(updtAnts);
  if (o.updates & kUnitSelectWin) playUpdt.add(updtSelectWin);
  if (o.updates & kUnitRulerList) playUpdt.add(updtRulerWin);
  if (o.updates & kUnitRulerImage) playUpdt.add(updtRulerImage);
  if (o.updates & kUnitSize) playUpdt.add(updtSize);
  switch (o.kind) {
    case SPlayOutcome::played:
      return true;
    case SPlayOutcome::cutShort:
      return shortRead(r);
    case SPlayOutcome::refused:
      return refused(r, o.what);
    case SPlayOutcome::notAvailable:
      return notAvailable(r, o.what);
    case SPlayOutcome::faultReported:
      return false;
    default:
      return bad(r, o.what ? std::string(o.what) : !o.said.empty() ? o.said : std::string("bad record"));
  }
}

bool CEventPlayer::layerPatternAfter(std::shared_ptr<const CPat8>& pattern) {
  return m_unitRec && playToneAfterLayerProperty(*m_unitRec, pattern);
}

bool CEventPlayer::dispatch(const SPacketView& r) {
  try {
    // Every packet plays from its row of the command table; a code no row holds is unknown.
    if (const SCommandUnit* u = findCommandUnit(r.head.group, r.head.code)) return playUnit(*u, r);
    return unknown(r);
  } catch (const std::bad_alloc&) {
    return bad(r, "out of memory");
  }
}

bool CEventPlayer::fail(TPlayFault f, const SPacketView& r, const std::string& what) {
  m_fault = f;
  m_faultText = "(" + std::to_string(r.head.group) + "," + std::to_string(r.head.code) + ") " + what;
  return false;
}

bool CEventPlayer::notAvailable(const SPacketView& r, const char* documentFunction) {
  return fail(TPlayFault::notAvailable, r, std::string(documentFunction) + " is not available");
}

bool CEventPlayer::countPlayedEvent() {
  CRingBufDWORD* ring = evTopTable.get();
  if (!ring || !ring->isValid()) return false;
  bool ok;
  if (playEventCnt == 0) {
    ok = ring->setValue(playEventTop);
    ring->clearForeCnt();
  } else {
    ok = ring->addValue(playEventTop);
  }
  if (!ok) return false;
  ++playEventCnt;
  playEventTop = playTopPos;
  return true;
}

uint8_t CEventPlayer::playStrokeStep() {
  if (playStrokeCnt < strokeCnt) {
    replayPoints(playStrokeCnt, 1);
    if (playStrokeCnt < strokeCnt || !evEnbStat.has(enbPlayStrokeEnd)) return epsContinue;
    endStroke();
    return countPlayedEvent() ? epsContinue : epsError;
  }
  if (!playPacket()) return epsError;
  const SEventHdr h = playEventHdr;
  if (h.group == kGroupStatus || h.group == kGroupInfo) return epsContinue;
  if (h.group == kGroupPoints) return epsContinue;
  if (h.group == kGroupLastPoints) {
    if (evEnbStat.has(enbPlayStroke)) return epsContinue;
    return countPlayedEvent() ? epsContinue : epsError;
  }
  // Another operation: the stroke was closed and counted before it; it is an event of its own.
  if (!evEnbStat.has(enbPlayStroke) && !countPlayedEvent()) return epsError;
  if (evEnbStat.has(enbPlayEnding)) {
    evEnbStat.remove(enbPlayEnding);
    curStatus = esEnd;
    return epsEnd;
  }
  return epsContinue;
}

uint8_t CEventPlayer::playStrokeToEnd() {
  uint8_t r = 0;
  while (isPlaying() && evEnbStat.has(enbPlayStroke)) {
    r = playStrokeStep();
    if (r == epsError || r == epsEnd) break;
  }
  return r;
}

// ---- stopping --------------------------------------------------------------------------------

bool CEventPlayer::shrinkBuffer() {
  if (unitLen == 0) return false;
  const size_t keep = size_t(curLength / unitLen) + 1;
  if (segmentCount() <= keep) return false;
  dropSegmentsFrom(keep);
  return true;
}

bool CEventPlayer::stopPlaying(bool load) {
  if (load && curStatus == esNothing) curStatus = esEnd;
  if (curStatus != esPlaying && curStatus != esEnd) return false;
  bool result = false;
  // A stroke left open is played to its end, so that the layer holds what the events
  // kept below say (its points are already read into the data that stays).
  if (curStatus == esPlaying && evEnbStat.has(enbPlayStroke) && playStrokeToEnd() == epsError &&
      evEnbStat.has(enbPlayStroke)) {
    endStroke();
    countPlayedEvent();
  }
  if (evEnbStat.has(enbPlaying)) {
    // Cut behind the last event played in full: a packet read by a failed step is
    // not part of what recording goes on from.
    curLength = topEventPos = playEventTop;
    eventCnt = playEventCnt;
  }
  const bool ended = curStatus == esEnd;
  if (!ended) {
    shrinkBuffer();
    result = true;
    curStatus = esRecording;
  }
  evEnbStat.clear();
  fileLoaded = true;
  mapPenShapeObj.clear();
  mapToneObj.clear();
  freePlayObjects();
  if (m_strokeContext && paper()) paper()->putState().popWindow(m_strokeContext.get());
  if (ended && !load) result = removeEventFin();
  return result;
}

}  // namespace zv
