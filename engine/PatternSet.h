#pragma once

// The rhythm patterns.
class PatternSet {};
