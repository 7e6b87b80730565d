// Stand-in for the Linux type check only (see ../README.md). Declares exactly the Network
// framework subset the macOS backend uses (path monitoring), with the names and types of Apple's
// published Network API documentation (the framework is macOS 10.14 and later); in Objective-C its objects are
// reference-counted objects. It is not Apple's header and is never used to build the program.
#pragma once

#import <Foundation/Foundation.h>
#include <dispatch/dispatch.h>
#include <os/availability.h>

NS_ASSUME_NONNULL_BEGIN

@protocol OS_nw_path <NSObject>
@end
@protocol OS_nw_path_monitor <NSObject>
@end
typedef NSObject<OS_nw_path>* nw_path_t;
typedef NSObject<OS_nw_path_monitor>* nw_path_monitor_t;

typedef enum {
  nw_path_status_invalid = 0,
  nw_path_status_satisfied = 1,
  nw_path_status_unsatisfied = 2,
  nw_path_status_satisfiable = 3,
} nw_path_status_t;

typedef void (^nw_path_monitor_update_handler_t)(nw_path_t path);

#ifdef __cplusplus
extern "C" {
#endif
API_AVAILABLE(macos(10.14)) nw_path_monitor_t nw_path_monitor_create(void);
API_AVAILABLE(macos(10.14)) void nw_path_monitor_set_queue(nw_path_monitor_t monitor, dispatch_queue_t queue);
API_AVAILABLE(macos(10.14))
void nw_path_monitor_set_update_handler(nw_path_monitor_t monitor, nw_path_monitor_update_handler_t update_handler);
API_AVAILABLE(macos(10.14)) void nw_path_monitor_start(nw_path_monitor_t monitor);
API_AVAILABLE(macos(10.14)) void nw_path_monitor_cancel(nw_path_monitor_t monitor);
API_AVAILABLE(macos(10.14)) nw_path_status_t nw_path_get_status(nw_path_t path);
#ifdef __cplusplus
}
#endif

NS_ASSUME_NONNULL_END
