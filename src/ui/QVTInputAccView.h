#pragma once
// The toolbar above pickers: as wide as the main screen, 44 high, a flexible space and one done
// button titled "완료 " (with a trailing blank) that runs the dismiss action.
#include "platform/ui/View.h"

#include <QPushButton>

#include <functional>

namespace hc {

class QVTInputAccView : public ui::View
{
    Q_OBJECT
public:
    static constexpr int kHeight = 44;
    explicit QVTInputAccView(std::function<void()> dismissAction, QWidget* parent = nullptr);
    QPushButton* doneButton() const { return m_done; }

private:
    QPushButton* m_done;
};

} // namespace hc
