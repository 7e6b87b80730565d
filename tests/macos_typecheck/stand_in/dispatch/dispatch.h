// Stand-in for the Linux type check only (see ../README.md): the libdispatch calls the backend uses.
#pragma once

#import <Foundation/Foundation.h>

typedef struct dispatch_queue_s* dispatch_queue_t;
typedef void (^dispatch_block_t)(void);
typedef uint64_t dispatch_time_t;

#define DISPATCH_TIME_NOW (0ull)
#define NSEC_PER_MSEC 1000000ull

#ifdef __cplusplus
extern "C" {
#endif
dispatch_queue_t dispatch_get_main_queue(void);                                             // macOS 10.6
void dispatch_async(dispatch_queue_t queue, dispatch_block_t block);                        // macOS 10.6
dispatch_time_t dispatch_time(dispatch_time_t when, int64_t delta);                         // macOS 10.6
void dispatch_after(dispatch_time_t when, dispatch_queue_t queue, dispatch_block_t block);  // macOS 10.6
#ifdef __cplusplus
}
#endif
