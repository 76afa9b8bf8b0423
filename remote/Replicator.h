#pragma once

// The OSC receiver, peer discovery and mirroring to peers.
class Replicator {};
