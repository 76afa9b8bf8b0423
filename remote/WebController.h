#pragma once

// The HTTP test page server.
class WebController {};
