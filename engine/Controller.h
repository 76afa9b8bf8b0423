#pragma once

// The melody collection: selection, solo and navigation.
class Controller {};
