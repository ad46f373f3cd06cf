#include "desktop_settings_mac.h"

#import <AppKit/AppKit.h>

bool macReduceMotion()
{
    return [[NSWorkspace sharedWorkspace] accessibilityDisplayShouldReduceMotion];
}

void *macObserveAccessibilityDisplay(std::function<void()> changed)
{
    NSNotificationCenter *center = [[NSWorkspace sharedWorkspace] notificationCenter];
    id observer = [center addObserverForName:NSWorkspaceAccessibilityDisplayOptionsDidChangeNotification
                                      object:nil
                                       queue:[NSOperationQueue mainQueue]
                                  usingBlock:^(NSNotification *) { changed(); }];
    return (__bridge_retained void *)observer;
}

void macStopObserving(void *observer)
{
    if (!observer)
        return;
    id token = (__bridge_transfer id)observer;
    [[[NSWorkspace sharedWorkspace] notificationCenter] removeObserver:token];
}
