# The headless layers' sources, for the main build and the fuzz build alike.
# Each layer uses only the layers below it; scripts/check_layers.sh holds the
# edges and fails the tests when an include crosses one the wrong way.
set(TOLVANE_RTL_SOURCES
  rtl/BinaryFile.cpp rtl/FaultInjection.cpp rtl/Folders.cpp rtl/IoError.cpp rtl/LineEnds.cpp rtl/MemoryFiles.cpp
  rtl/OsFile.cpp rtl/ReadAheadBuffers.cpp rtl/TextFile.cpp rtl/ThreadPriority.cpp)
set(TOLVANE_ENGINE_SOURCES
  engine/ChunkFormatter.cpp engine/ColumnRate.cpp engine/ConverterState.cpp engine/Explain.cpp engine/FrameLines.cpp
  engine/RunSettings.cpp engine/RunView.cpp engine/ShortestReal.cpp engine/TextToWav.cpp engine/TimeField.cpp engine/WavDescription.cpp
  engine/WavFormat.cpp engine/WavToText.cpp engine/WorkerRing.cpp
  engine/text/FirstLine.cpp engine/text/FrameReader.cpp engine/text/FrameSource.cpp engine/text/FrameWorkers.cpp
  engine/text/NumberGrammar.cpp engine/text/TableMet.cpp engine/text/TableRuns.cpp engine/text/TableSource.cpp engine/text/TableText.cpp
  engine/text/TokenReader.cpp)
set(TOLVANE_VCL_SOURCES
  vcl/Application.cpp vcl/Controls.cpp vcl/Headless.cpp)
set(TOLVANE_UI_SOURCES
  ui/ConversionFrame.cpp ui/Gradient.cpp ui/MyUnitTolvane.cpp ui/Paths.cpp ui/ProgramStart.cpp
  ui/RememberedFolders.cpp)
