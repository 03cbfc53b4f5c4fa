// Lays out the three option panels and the chat line each frame through the
// flat controls, and wires the controls' handlers.
#include <cstring>

#include "platform/flat_ui.h"
#include "ui/screens.h"

namespace kv {

namespace {

// Draws only the labels whose name matches the page.
void Labels(FlatUi& flat, FormControls& c, const char* page) {
  for (TFlatLabel& label : c.labels)
    if (label.name == page) flat.Label(label);
}

// Of the pages of one tab control, the one brought to the front is drawn.
TFlatPanel& FrontPage(std::initializer_list<TFlatPanel*> pages) {
  // The first page wins a tie, because the comparison below is strict.
  TFlatPanel* front = *pages.begin();
  for (TFlatPanel* p : pages)
    if (p->zOrder > front->zOrder) front = p;
  return *front;
}

}  // namespace

void DrawPanels(UiContext& ctx, FlatUi& flat) {
  FormControls& c = ctx.controls;
  UiContext handlerCtx = ctx;  // the handlers run after this call returns
  // The handlers are rebuilt on every call with the copied context.
  c.mptab.onTabChanged = [handlerCtx]() mutable { mptabTabChanged(handlerCtx); };
  c.OptionsTab.onTabChanged = [handlerCtx]() mutable { OptionsTabTabChanged(handlerCtx); };
  c.tankbox.onClick = [handlerCtx]() mutable { tankboxClick(handlerCtx); };
  c.resbox.onClick = [handlerCtx]() mutable { resboxClick(handlerCtx); };
  c.FlatButton1.onClick = [handlerCtx]() mutable { handlerCtx.host.FlatButton1Click(); };

  // Only the front page of each tab control is laid out.
  if (c.MPPanel.visible) {
    flat.Panel(c.MPPanel, [&] {
      flat.TabControl(c.mptab, [&] {
        TFlatPanel& page = FrontPage({&c.joinpanel, &c.hostpanel});
        flat.Panel(page, [&] {
          if (&page == &c.joinpanel) {
            Labels(flat, c, "joinpanel");
            flat.Edit(c.hostedit);
            flat.Button(c.FlatButton1);
            flat.ListBox(c.sessionbox);
          } else {
            Labels(flat, c, "hostpanel");
            flat.SpinEdit(c.maxplayers);
            flat.ComboBox(c.mplevelbox);
            flat.SpinEdit(c.mpfraglimitbox);
          }
        });
      });
    });
  }
  if (c.SPPanel.visible) {
    flat.Panel(c.SPPanel, [&] {
      Labels(flat, c, "SPPanel");
      flat.SpinEdit(c.spbotcount);
      flat.ComboBox(c.splevelbox);
      flat.SpinEdit(c.spfraglimitbox);
    });
  }
  if (c.OPPanel.visible) {
    flat.Panel(c.OPPanel, [&] {
      flat.TabControl(c.OptionsTab, [&] {
        TFlatPanel& page = FrontPage({&c.playerpanel, &c.gfxpanel, &c.soundpanel});
        flat.Panel(page, [&] {
          if (&page == &c.playerpanel) {
            Labels(flat, c, "playerpanel");
            flat.Edit(c.PlayerNameEdit);
            flat.ListBox(c.tankbox);
          } else if (&page == &c.gfxpanel) {
            Labels(flat, c, "gfxpanel");
            flat.ListBox(c.resbox);
          } else {
            // The sound page has no labels, only its three check boxes.
            flat.CheckBox(c.nospeechcheck);
            flat.CheckBox(c.nosoundcheck);
            flat.CheckBox(c.nomusiccheck);
          }
        });
      });
    });
  }
  // The chat line is drawn on its own, whether or not a panel is visible.
  if (c.ChatEdit.visible) flat.ChatEdit(c.ChatEdit);
}

}  // namespace kv
