/*
 * Turns the distance between neighbouring outline points into note lengths in ticks. init reads
 * three scales and three note-count limits from the settings. assignDurations then asks
 * getDurationScale for one scale for the whole melody, and walks the notes with setDuration,
 * pairing each note with the one before it.
 */
#include "Duration.h"

#include "Melody.h"
#include "platform/ofxIniSettings.h"

#include <climits>
#include <cmath>
#include <iostream>

void NoteDuration::init(ofxIniSettings& settings) {
    dscaleShort = settings.getIniFloat("dscale.short", "2.0");
    dscaleMedium = settings.getIniFloat("dscale.medium", "1.0");
    dscaleLong = settings.getIniFloat("dscale.long", "0.2");
    cntShort = settings.get("cnt.short", 20, {0, INT_MAX});
    cntMedium = settings.get("cnt.medium", 50, {0, INT_MAX});
    cntLong = settings.get("cnt.long", 200, {0, INT_MAX});
    std::cout << dscaleShort << " " << dscaleMedium << " " << dscaleLong << std::endl;
}

int NoteDuration::setDuration(Note* note, Note* previous, float scale) {
    float dx = note->pt.x - previous->pt.x;
    float dy = note->pt.y - previous->pt.y;
    // ceil makes any distance above 0 last at least one tick. For example, points (0,0) and (3,4)
    // are 5 apart: scale 1.0 gives 5 ticks and scale 0.2 gives 1 tick.
    float ticks = std::ceil(std::sqrt(dx * dx + dy * dy) * scale);
    // A negative, huge or undefined scale from the settings must not give a negative
    // duration (-1 means "not started") or an out-of-range conversion.
    if (!(ticks > 0))
        note->dur = 0;
    else if (ticks >= static_cast<float>(INT_MAX))
        note->dur = INT_MAX;
    else
        note->dur = static_cast<int>(ticks);
    return note->dur;
}

float NoteDuration::getDurationScale(Melody* melody) {
    int n = static_cast<int>(melody->notes.size());
    // With the defaults, 19 notes take the short scale 2.0, 20 to 200 notes take 1.0, and 201
    // notes take 0.2.
    if (n < cntShort)
        return dscaleShort;
    if (n > cntLong)
        return dscaleLong;
    return dscaleMedium;
}

void NoteDuration::assignDurations(Melody* melody) {
    if (melody->notes.empty())
        return;
    float scale = getDurationScale(melody);
    Note* previous = melody->notes.back();
    for (Note* note : melody->notes) {
        setDuration(note, previous, scale);
        previous = note;
    }
}
