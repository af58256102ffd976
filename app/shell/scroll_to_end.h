// Brings the last row of an item view into view once the events of the moment have been handled:
// a burst of new rows scrolls (and lays the view out) once, not once per row.
#pragma once

class QAbstractItemView;

namespace tavlo::shell {

void scrollToEndSoon(QAbstractItemView& view);

}  // namespace tavlo::shell
