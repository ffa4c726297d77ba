/*
 * Sets the start values of a track's running record; construction and reset share one routine, so
 * just Group9 can differ afterwards.
 */
#include "convert/track_params.h"

namespace qv {

TrackParaRecord::TrackParaRecord() { ResetTrackParaRecord(*this); }

void ResetTrackParaRecord(TrackParaRecord& record) {
    record.Group1.fill(-1);
    record.Group2.fill(-1);
    record.Group3.fill(-1);
    record.Group4.fill(0);
    record.Group5 = -1;
    record.Group6.fill(0);
    record.Group7 = 2;
    record.Group8 = 0;
    record.Group10 = -1;
    record.Group11.fill(0);
}

}  // namespace qv
