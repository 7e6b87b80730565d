// Stand-in for the Linux type check only (see ../README.md): the libdispatch calls the backend uses.
#pragma once

#import <Foundation/Foundation.h>

// Opaque pointers to incomplete structs: callers can pass them on but not look inside.
typedef struct dispatch_queue_s* dispatch_queue_t;
typedef void (^dispatch_block_t)(void);
typedef uint64_t dispatch_time_t;
typedef struct dispatch_source_s* dispatch_source_t;
typedef const struct dispatch_source_type_s* dispatch_source_type_t;
// void* lets dispatch_resume take a queue or a source without a cast, in C++ too.
typedef void* dispatch_object_t;

#define DISPATCH_TIME_NOW (0ull)
// dispatch_time counts its delta in nanoseconds, so 250 ms is 250 * NSEC_PER_MSEC, or 250000000.
#define NSEC_PER_MSEC 1000000ull

#ifdef __cplusplus
extern "C" {
#endif
dispatch_queue_t dispatch_get_main_queue(void);                                             // macOS 10.6
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);                        // macOS 10.6
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);                         // macOS 10.6
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);  // macOS 10.6
extern const struct dispatch_source_type_s _dispatch_source_type_signal;                    // macOS 10.6
#define DISPATCH_SOURCE_TYPE_SIGNAL (&_dispatch_source_type_signal)                         // macOS 10.6
// For a signal source the handle is the signal number and the mask is 0.
dispatch_source_t dispatch_source_create(dispatch_source_type_t type, uintptr_t handle, uintptr_t mask,
                                         dispatch_queue_t queue);                            // macOS 10.6
void dispatch_source_set_event_handler(dispatch_source_t source, dispatch_block_t handler);  // macOS 10.6
// New sources start suspended: set the event handler first, then resume, or no event is delivered.
void dispatch_resume(dispatch_object_t object);                                              // macOS 10.6
#ifdef __cplusplus
}
#endif
