// The editor of screen tones: a generated screen (dot type, line spacing, density,
// angle, blur) or a bitmap pattern, both with zoom, offset and invert. A working tone
// is rebuilt from the controls after every change; Apply puts a copy of it in place
// of the selected tone.
#pragma once
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <functional>
#include <memory>

#include "panels/colour/SetEditor.h"
#include "panels/colour/ToneListView.h"
#include "pixels/TTC.h"
#include "ui/ModCtrls.h"
#include "ui/PresetPreview.h"
#include "ui/Trackbar.h"

namespace zv {

class TFormToneEditor : public TFormSetEditor<CToneMngr, TToneListView> {
  Q_OBJECT
 public:
  // profile: where the list type is kept between runs (none: not kept).
  explicit TFormToneEditor(CToneMngr& mngr, CAppProfile* profile = nullptr, QWidget* parent = nullptr);
  ~TFormToneEditor() override;

  void ValueChange(const void* Sender) override;
  void ListViewChange() override;
  void UpdateControls();
  // Makes the working tone a bitmap pattern of the image's inverted luminance; null
  // (and nothing changed) when no pattern can be made.
  CPat8* SetPatternImage(const TMTC& image, const std::u16string& name);
  void DrawPatternPreview(const TChannel& ch);
  void BtnShapeRemoveClick();
  void ButtonOKClick() override;
  const CPat8* WorkingTone() const { return FToneObj.get(); }
  bool IsPat8Tone() const { return FIsPat8Tone; }
  const TMTC& WorkImage() const { return FWorkTC; }

  TNumMngr NumLineWidth, NumDensity, NumDegree, NumBlur, NumScale, NumLeft, NumTop;
  TNumEdit *EdtLineWidth, *EdtDensity, *EdtDegree, *EdtBlur, *EdtScale, *EdtLeft, *EdtTop;
  TGraphicTrackbar *FTrkLineWidth, *FTrkDensity, *FTrkDegree, *FTrkBlur;
  QLineEdit* EdtName;
  QComboBox* CmbType;
  QCheckBox *ChkInvert, *ChkAutoName;
  QPushButton *BtnShapeLoad, *BtnShapeCreate, *BtnShapeRemove;
  QWidget* BoxShape;
  TTonePreview* FTonePreview;

  // Whether a document window with a document is active; its merged image, rebuilt
  // for the asking, and its file name without folder and extension.
  static std::function<bool()> HasActiveDocument;
  static std::function<const TMTC*(std::u16string& name)> ActiveDocumentImage;

 protected:
  bool loadSet(bool revert, bool append) override;
  void saveSet() override;

 private:
  void zoomRangeFrom(const CPat8& t);
  bool FIsPat8Tone = true;
  std::unique_ptr<CPat8> FToneObj;
  std::unique_ptr<TChannel> FToneCh;
  TMTC FWorkTC;
};

bool ShowToneEditor(CToneMngr& mngr);
// The name a generated tone gets from its attributes.
std::u16string ToneAutoName(int pattern, float spacing, float angle, float density, float blur);
// The name a tone shows in lists: its own, or for a nameless screen tone the one made
// from its attributes.
std::u16string ToneDisplayName(const CPat8& t);

}  // namespace zv
