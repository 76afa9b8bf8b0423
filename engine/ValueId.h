#pragma once

// The numbered settings of the value interface.
enum ValueId {
    tickId = 1,
    bpmId,
    drumCountId,
    drumTypeId,
    echoId,
    legatoId,
    offsetId,
    volumeId,
    qualityId,
    destId,
    chordId,
    deviceId,
    alphaId,
    displayModeId,
    dynamicId,
    channelId,
    positionXId
};
