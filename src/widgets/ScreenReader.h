#pragma once

#include <functional>

class QAccessibleEvent;

namespace ScreenReader {
// Hands a notice to assistive technology (QAccessible::updateAccessibility, which does nothing while no screen
// reader listens) and to the observer a test has installed, which sees it either way.
void notify(QAccessibleEvent* event);
void setObserverForTesting(std::function<void(QAccessibleEvent*)> observer);
} // namespace ScreenReader
