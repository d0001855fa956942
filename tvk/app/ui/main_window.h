// Builds TVK's main window the way the single-document template does: the
// template of CTVKDoc, CMainFrame and CTVKView, the frame, and one new
// document whose view puts the waveform control into the frame.
#pragma once

class CMainFrame;
class CTVKApp;
class wxDocManager;

// Null when the frame or the document cannot be made. The manager must outlive
// the frame; the frame becomes the program's top window.
CMainFrame* CreateTVKMainWindow(CTVKApp& app, wxDocManager& manager);
