// Stand-in for the Linux type check only (see ../README.md). Declares exactly the WebKit subset the
// macOS backend uses, with the names, types, availability and nullability of Apple's published
// WebKit API documentation.
// It is not Apple's header and is never used to build the program.
#pragma once

#import <AppKit/AppKit.h>
#import <Foundation/Foundation.h>
#include <os/availability.h>

// Apple's nullability: nonnull unless marked.
NS_ASSUME_NONNULL_BEGIN

@class WKWebView;
@class WKFrameInfo;

// --- Security origin and frames (macOS 10.10 / 10.11) ---------------------------------------------
@interface WKSecurityOrigin : NSObject
@property(nonatomic, readonly, copy) NSString* protocol;  // macOS 10.11
@property(nonatomic, readonly, copy) NSString* host;      // macOS 10.11
@property(nonatomic, readonly) NSInteger port;            // macOS 10.11
@end

@interface WKFrameInfo : NSObject <NSCopying>
@property(nonatomic, readonly, getter=isMainFrame) BOOL mainFrame;  // macOS 10.10
@property(nonatomic, readonly, copy) NSURLRequest* request;         // macOS 10.10
// API_AVAILABLE is what clang checks against the minimum system; a member with only a trailing
// version comment can be used without any check here.
@property(nonatomic, readonly) WKSecurityOrigin* securityOrigin API_AVAILABLE(macos(10.11));
@end

// --- Scripts and script messages ------------------------------------------------------------------
typedef NS_ENUM(NSInteger, WKUserScriptInjectionTime) {
  // The constants take their values from their order, 0 then 1, so reordering them changes what
  // each one means.
  WKUserScriptInjectionTimeAtDocumentStart,
  WKUserScriptInjectionTimeAtDocumentEnd,
};

// No setters are declared, so the source, injection time and frame scope are fixed by the
// initializer; changing one means making a new script.
@interface WKUserScript : NSObject <NSCopying>
- (instancetype)initWithSource:(NSString*)source
                 injectionTime:(WKUserScriptInjectionTime)injectionTime
              forMainFrameOnly:(BOOL)forMainFrameOnly;  // macOS 10.10
@end

@interface WKScriptMessage : NSObject
@property(nonatomic, readonly, copy) id body;                       // macOS 10.10
// Weak, so a message does not keep its view alive: this reads nil once the view is gone, and a
// handler that runs late must allow for that.
@property(nonatomic, readonly, weak, nullable) WKWebView* webView;  // macOS 10.10
@property(nonatomic, readonly, copy) WKFrameInfo* frameInfo;        // macOS 10.10
// The name given to addScriptMessageHandler:name:, which lets one handler object registered under
// several names tell its messages apart.
@property(nonatomic, readonly, copy) NSString* name;                // macOS 10.10
@end

@class WKUserContentController;

// The content controller holds a strong reference to each handler. A handler that also owns the
// web view therefore forms a reference cycle, which lasts until removeScriptMessageHandlerForName:
// is called with the same name.
@protocol WKScriptMessageHandler <NSObject>
@required
- (void)userContentController:(WKUserContentController*)userContentController
      didReceiveScriptMessage:(WKScriptMessage*)message;  // macOS 10.10
@end

@interface WKUserContentController : NSObject
- (void)addUserScript:(WKUserScript*)userScript;                                                        // macOS 10.10
- (void)addScriptMessageHandler:(id<WKScriptMessageHandler>)scriptMessageHandler name:(NSString*)name;  // macOS 10.10
- (void)removeScriptMessageHandlerForName:(NSString*)name;                                              // macOS 10.10
@end

// --- Custom schemes (macOS 10.13) ------------------------------------------------------------------
@protocol WKURLSchemeTask <NSObject>
@property(nonatomic, readonly, copy) NSURLRequest* request;  // macOS 10.13
- (void)didReceiveResponse:(NSURLResponse*)response;         // macOS 10.13
- (void)didReceiveData:(NSData*)data;                        // macOS 10.13
- (void)didFinish;                                           // macOS 10.13
- (void)didFailWithError:(NSError*)error;                    // macOS 10.13
// WebKit enforces the order of these calls: a response first, then data in as many pieces as
// needed, then didFinish once. didFailWithError: ends the task instead. A call out of order, or
// after the end, raises an exception.
@end

@protocol WKURLSchemeHandler <NSObject>
- (void)webView:(WKWebView*)webView startURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;  // macOS 10.13
- (void)webView:(WKWebView*)webView stopURLSchemeTask:(id<WKURLSchemeTask>)urlSchemeTask;   // macOS 10.13
// Once webView:stopURLSchemeTask: has been called, the task must get no further calls, or WebKit
// raises an exception. A handler that answers asynchronously has to remember which tasks were
// stopped.
@end

// --- Configuration ----------------------------------------------------------------------------------
@interface WKProcessPool : NSObject <NSSecureCoding>
@end

@interface WKWebsiteDataStore : NSObject <NSSecureCoding>
+ (WKWebsiteDataStore*)defaultDataStore;  // macOS 10.11
@end

typedef NS_ENUM(NSInteger, WKInactiveSchedulingPolicy) {
  // Suspend is 0, Throttle 1 and None 2. The availability mark covers the whole enum, so even
  // naming a constant needs a macOS 14 check when the minimum system is older.
  WKInactiveSchedulingPolicySuspend,
  WKInactiveSchedulingPolicyThrottle,
  WKInactiveSchedulingPolicyNone,
} API_AVAILABLE(macos(14.0));

@interface WKPreferences : NSObject <NSSecureCoding>
@property(nonatomic) BOOL javaScriptCanOpenWindowsAutomatically;  // macOS 10.10
// The custom getter changes reading only: the setter is still setElementFullscreenEnabled:.
@property(nonatomic, getter=isElementFullscreenEnabled) BOOL elementFullscreenEnabled API_AVAILABLE(macos(12.3));
@property(nonatomic) WKInactiveSchedulingPolicy inactiveSchedulingPolicy API_AVAILABLE(macos(14.0));
@end

typedef NS_OPTIONS(NSUInteger, WKAudiovisualMediaTypes) {
  // A bit mask: Audio is 1 and Video is 2, so both together make 3. All sets every bit instead, so
  // it does not compare equal to Audio | Video; test single bits with &.
  WKAudiovisualMediaTypeNone = 0,
  WKAudiovisualMediaTypeAudio = 1 << 0,
  WKAudiovisualMediaTypeVideo = 1 << 1,
  WKAudiovisualMediaTypeAll = NSUIntegerMax,
};

// The web view copies its configuration when it is created, so settings, scheme handlers included,
// must be in place before initWithFrame:configuration:.
@interface WKWebViewConfiguration : NSObject <NSSecureCoding, NSCopying>
@property(nonatomic, strong) WKProcessPool* processPool;                      // macOS 10.10
@property(nonatomic, strong) WKPreferences* preferences;                      // macOS 10.10
// Copies of a configuration share this object, so scripts and message handlers added to it later
// still reach a view that already exists.
@property(nonatomic, strong) WKUserContentController* userContentController;  // macOS 10.10
@property(nonatomic, strong) WKWebsiteDataStore* websiteDataStore;            // macOS 10.11
// Names the media kinds that wait for a user gesture, so WKAudiovisualMediaTypeNone is the value
// that lets everything play by itself.
@property(nonatomic) WKAudiovisualMediaTypes mediaTypesRequiringUserActionForPlayback API_AVAILABLE(macos(10.12));
- (void)setURLSchemeHandler:(nullable id<WKURLSchemeHandler>)urlSchemeHandler
               forURLScheme:(NSString*)urlScheme API_AVAILABLE(macos(10.13));
// Registering a scheme WebKit handles itself, such as https, or the same scheme twice, raises an
// exception.
@end

// --- Navigation -------------------------------------------------------------------------------------
@interface WKNavigation : NSObject
@end

@interface WKWindowFeatures : NSObject
@end

typedef NS_ENUM(NSInteger, WKNavigationType) {
  // Counts up from 0 to 4 for FormResubmitted, while Other is -1, so the value must be kept in a
  // signed type.
  WKNavigationTypeLinkActivated,
  WKNavigationTypeFormSubmitted,
  WKNavigationTypeBackForward,
  WKNavigationTypeReload,
  WKNavigationTypeFormResubmitted,
  WKNavigationTypeOther = -1,
} API_AVAILABLE(macos(10.10));

@interface WKNavigationAction : NSObject
@property(nonatomic, readonly) WKNavigationType navigationType;           // macOS 10.10
@property(nonatomic, readonly, copy) WKFrameInfo* sourceFrame;            // macOS 10.10
// Nil when the navigation asks for a new window, so a main-frame test on it must handle nil
// separately: messaging nil answers NO.
@property(nonatomic, readonly, copy, nullable) WKFrameInfo* targetFrame;  // macOS 10.10
@property(nonatomic, readonly, copy) NSURLRequest* request;               // macOS 10.10
@property(nonatomic, readonly) BOOL shouldPerformDownload API_AVAILABLE(macos(11.3));
@end

@interface WKNavigationResponse : NSObject
@property(nonatomic, readonly, getter=isForMainFrame) BOOL forMainFrame;  // macOS 10.10
// Only HTTP loads give an NSHTTPURLResponse; check the class before reading a status code.
@property(nonatomic, readonly, copy) NSURLResponse* response;             // macOS 10.10
@property(nonatomic, readonly) BOOL canShowMIMEType;                      // macOS 10.11
@end

typedef NS_ENUM(NSInteger, WKNavigationActionPolicy) {
  WKNavigationActionPolicyCancel,
  WKNavigationActionPolicyAllow,
};

typedef NS_ENUM(NSInteger, WKNavigationResponsePolicy) {
  WKNavigationResponsePolicyCancel,
  WKNavigationResponsePolicyAllow,
};

// A main-frame load runs from the action policy through provisional start, any redirects, the
// response policy and commit to finish. Errors before commit arrive at
// didFailProvisionalNavigation, later ones at didFailNavigation, so a delegate needs both. Each
// decision handler must be called exactly once, at once or later; WebKit raises an exception if
// one is dropped uncalled.
@protocol WKNavigationDelegate <NSObject>
@optional
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationAction:(WKNavigationAction*)navigationAction
                    decisionHandler:(void (^)(WKNavigationActionPolicy))decisionHandler;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    decidePolicyForNavigationResponse:(WKNavigationResponse*)navigationResponse
                      decisionHandler:(void (^)(WKNavigationResponsePolicy))decisionHandler;  // macOS 10.10
- (void)webView:(WKWebView*)webView didStartProvisionalNavigation:(WKNavigation*)navigation;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    didReceiveServerRedirectForProvisionalNavigation:(WKNavigation*)navigation;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    didFailProvisionalNavigation:(WKNavigation*)navigation
                       withError:(NSError*)error;                                   // macOS 10.10
- (void)webView:(WKWebView*)webView didCommitNavigation:(WKNavigation*)navigation;  // macOS 10.10
- (void)webView:(WKWebView*)webView didFinishNavigation:(WKNavigation*)navigation;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    didFailNavigation:(WKNavigation*)navigation
            withError:(NSError*)error;  // macOS 10.10
- (void)webViewWebContentProcessDidTerminate:(WKWebView*)webView API_AVAILABLE(macos(10.11));
@end

API_AVAILABLE(macos(10.12))
@interface WKOpenPanelParameters : NSObject
@property(nonatomic, readonly) BOOL allowsMultipleSelection;  // macOS 10.12
// Newer than its class, so a check for 10.12 does not cover it.
@property(nonatomic, readonly) BOOL allowsDirectories API_AVAILABLE(macos(10.13.4));
@end

@protocol WKUIDelegate <NSObject>
@optional
- (nullable WKWebView*)webView:(WKWebView*)webView
    createWebViewWithConfiguration:(WKWebViewConfiguration*)configuration
               forNavigationAction:(WKNavigationAction*)navigationAction
                    windowFeatures:(WKWindowFeatures*)windowFeatures;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    runJavaScriptAlertPanelWithMessage:(NSString*)message
                      initiatedByFrame:(WKFrameInfo*)frame
                     completionHandler:(void (^)(void))completionHandler;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    runJavaScriptConfirmPanelWithMessage:(NSString*)message
                        initiatedByFrame:(WKFrameInfo*)frame
                       completionHandler:(void (^)(BOOL result))completionHandler;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    runJavaScriptTextInputPanelWithPrompt:(NSString*)prompt
                              defaultText:(nullable NSString*)defaultText
                         initiatedByFrame:(WKFrameInfo*)frame
                        completionHandler:(void (^)(NSString* _Nullable result))completionHandler;  // macOS 10.10
- (void)webView:(WKWebView*)webView
    runOpenPanelWithParameters:(WKOpenPanelParameters*)parameters
              initiatedByFrame:(WKFrameInfo*)frame
             completionHandler:(void (^)(NSArray<NSURL*>* _Nullable URLs))completionHandler API_AVAILABLE(macos(10.12));
// The panel methods must call their completion handler on every path, as the page waits for the
// answer. Cancelling is answered with NO for a confirm panel and nil for a prompt or file panel.
@end

// --- The web view -------------------------------------------------------------------------------------
@interface WKWebView : NSView
- (instancetype)initWithFrame:(NSRect)frame configuration:(WKWebViewConfiguration*)configuration;  // macOS 10.10
@property(nonatomic, readonly, copy) WKWebViewConfiguration* configuration;                        // macOS 10.10
// Weak, like UIDelegate: the owner must hold the delegate elsewhere, or it vanishes and its
// callbacks stop.
@property(nonatomic, weak, nullable) id<WKNavigationDelegate> navigationDelegate;                  // macOS 10.10
@property(nonatomic, weak, nullable) id<WKUIDelegate> UIDelegate;                                  // macOS 10.10
@property(nonatomic, readonly, copy, nullable) NSURL* URL;                                         // macOS 10.10
// Runs from 0.0 to 1.0.
@property(nonatomic, readonly) double estimatedProgress;  // macOS 10.10; observable (key-value observing)
// null_resettable: assigning nil restores the default colour, and reading never gives nil.
@property(nonatomic, copy, null_resettable) NSColor* underPageBackgroundColor API_AVAILABLE(macos(12.0));
- (nullable WKNavigation*)loadRequest:(NSURLRequest*)request;  // macOS 10.10
- (nullable WKNavigation*)reload;                              // macOS 10.10
- (nullable WKNavigation*)goBack;                              // macOS 10.10
@property(nonatomic, readonly) BOOL canGoBack;                 // macOS 10.10
- (void)stopLoading;                                           // macOS 10.10
- (void)evaluateJavaScript:(NSString*)javaScriptString
         completionHandler:
             (void (^_Nullable)(_Nullable id result, NSError* _Nullable error))completionHandler;  // macOS 10.10
// The result of evaluateJavaScript comes later, through the handler. A script without a value can
// give a nil result, so failure is judged by the error.
@end

NS_ASSUME_NONNULL_END
