// What the GEM road tests do in the running program besides the menus: open the style
// converter from the module bar, answer the maker's popup list of formats and count the notes
// of the style in memory.
#pragma once

#include <QApplication>
#include <QMdiSubWindow>
#include <QMenu>
#include <QTest>
#include <QTimer>

#include "converter/ui/f_styleconverter.h"
#include "frame/ui/module_bar.h"
#include "model/buffers.h"
#include "support/ui/assembled_program.h"

namespace qv::testing {

class GemRoad : public AssembledProgram {
protected:
    F_StyleConverter* OpenConverter() {
        QTest::mouseClick(Window().ModulesBar->btModuleSelect[0], Qt::LeftButton);
        Settle();
        QMdiSubWindow* frame = Window().ModuleWindow(0);
        return frame != nullptr ? qobject_cast<F_StyleConverter*>(frame->widget()) : nullptr;
    }
    // The notes of the style in memory.
    static int StyleNotes() {
        int notes = 0;
        for (const TrackHeader& h : StyleHeaders.InOrder())
            for (std::int32_t i = 0; i < h.EventCount; ++i) {
                const std::size_t at = static_cast<std::size_t>(h.FirstEvent + i);
                notes += at < StyleEvents.size() && (StyleEvents[at].Status & 0xF0) == 0x90;
            }
        return notes;
    }
};

}  // namespace qv::testing
