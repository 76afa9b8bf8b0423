/*
 * Sends the current melody's route to one node, a header and then one message per point.
 */
#include "testApp.h"

#include "engine/Melody.h"

void testApp::sendCurrentRouteTo(const char* nodeAddress) {
    int id, colour, width, height;
    ofVec3f center;
    std::vector<ofVec3f> points;
    {
        // Copied under the lock, sent after it: the timing threads never wait on the network.
        AppLockGuard guard(&appLock);
        Melody* melody = controller.getCurrentMelody();
        if (!melody)
            return;
        id = melody->id;
        colour = melody->color.getHex();
        center = melody->center;
        points = melody->points;
        width = image.getWidth();
        height = image.getHeight();
    }
    // The header carries the point count, so the receiver knows how many point messages follow.
    replicator.sendRouteHeader(nodeAddress, imageName, width, height, id, center.x, center.y,
                               colour, static_cast<int>(points.size()));
    for (const ofVec3f& p : points)
        replicator.sendRoutePoint(nodeAddress, id, p.x, p.y);
}
