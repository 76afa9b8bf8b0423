#pragma once

// The staff view of a melody.
class NoteLine {};
